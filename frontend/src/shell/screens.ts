import type { ComponentType } from 'react';

// Screens live in pages/<subsystem>/<ScreenName>.tsx and export the component
// as default or under the file's own name; the route table refers to them by
// that name. A route whose screen file does not exist yet shows nothing.
const modules = import.meta.glob<Record<string, unknown>>('../pages/**/*Page.tsx', { eager: true });

function screenName(path: string): string {
  const file = path.slice(path.lastIndexOf('/') + 1);
  return file.replace(/\.tsx$/, '');
}

export const SCREENS: Readonly<Record<string, ComponentType>> = Object.fromEntries(
  Object.entries(modules).flatMap(([path, mod]) => {
    const name = screenName(path);
    const component = (mod.default ?? mod[name]) as ComponentType | undefined;
    return component ? [[name, component]] : [];
  }),
);
