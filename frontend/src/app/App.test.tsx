// The route table against the menu: every menu entry opens its own screen.
import { isValidElement } from 'react';
import { matchRoutes } from 'react-router-dom';
import { describe, expect, it } from 'vitest';
import { APP_ROUTES } from './App';
import { MENU_ITEMS } from './menu';

describe('route table', () => {
  it.each(MENU_ITEMS.map((item) => [item.text, item] as const))('%s has a route with its screen', (_text, item) => {
    expect(typeof item.screen).toBe('function');
    const matches = matchRoutes([...APP_ROUTES], item.path) ?? [];
    expect(matches).toHaveLength(1);
    const { element } = matches[0].route;
    expect(isValidElement(element) && element.type).toBe(item.screen);
  });

  it('gives every menu entry its own path and screen', () => {
    expect(new Set(MENU_ITEMS.map((item) => item.path)).size).toBe(MENU_ITEMS.length);
    expect(new Set(MENU_ITEMS.map((item) => item.screen)).size).toBe(MENU_ITEMS.length);
  });
});
