import type { ReactNode } from 'react';
import Box from '@mui/material/Box';
import Card from '@mui/material/Card';
import CardContent from '@mui/material/CardContent';
import Typography from '@mui/material/Typography';
import OneLineText from './OneLineText';
import { figureText } from './loadingTexts';

export interface StatCardProps {
  label: string;
  value: ReactNode;
  color: string;
  /** Class of the card, for the print styles and the browser tests. */
  className?: string;
  /** Class of the figure itself. */
  valueClassName?: string;
  /** Lines under the figure. */
  children?: ReactNode;
  /** The figure has not come yet: the card says so in grey instead of showing one. */
  loading?: boolean;
}

/** A card of one figure: its label in grey, the figure bold in its colour. */
export function StatCard({ label, value, color, className, valueClassName, children, loading = false }: StatCardProps) {
  return (
    <Card className={className} aria-busy={loading}>
      <CardContent>
        <Typography sx={{ color: 'text.secondary' }} gutterBottom>
          {label}
        </Typography>
        <OneLineText variant="h5" sx={{ fontWeight: 'bold', color: loading ? 'text.disabled' : color }} className={valueClassName}>
          {figureText(loading, value)}
        </OneLineText>
        {children}
      </CardContent>
    </Card>
  );
}

/** A row of `columns` equal cards. */
export function StatCardRow({ columns, children }: { columns: number; children: ReactNode }) {
  return <Box sx={{ display: 'grid', gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))`, gap: 2, mb: 2 }}>{children}</Box>;
}
