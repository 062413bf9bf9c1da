// One of the budget screen's four cards: a figure with its note under it.
import Card from '@mui/material/Card';
import CardContent from '@mui/material/CardContent';
import Grid from '@mui/material/Grid';
import Typography from '@mui/material/Typography';
import OneLineText from '../../components/OneLineText';
import { NO_FIGURE, figureText } from '../../components/loadingTexts';
import { formatWon } from './budgetForm';

// The cards never change height with what they say: the figure keeps to one
// line of a fixed height, drawn smaller when too wide, and the note has two
// lines of its own, room for ten-digit figures in the narrowest card.
const FIGURE_LINE = '2rem';
const NOTE = { display: 'block', lineHeight: '1.25rem', minHeight: '2.5rem' } as const;

export default function BudgetStatCard(props: {
  title: string;
  value: unknown;
  /** The line under the figure; empty while it has nothing to tell. */
  note: string;
  color: string;
  format?: (v: unknown) => string;
  /** The year's figures have not come yet. */
  loading?: boolean;
  /** The year's figures could not be loaded: the card has none to show. */
  failed?: boolean;
}) {
  const { title, value, note, color, format = formatWon, loading = false, failed = false } = props;
  return (
    <Grid size={{ xs: 12, md: 3 }}>
      <Card variant="outlined" sx={{ height: '100%' }}>
        <CardContent>
          <Typography variant="body2" color="text.secondary">
            {title}
          </Typography>
          <OneLineText variant="h5" sx={{ fontWeight: 700, color, my: 0.5, lineHeight: FIGURE_LINE }}>
            {failed ? NO_FIGURE : figureText(loading, format(value))}
          </OneLineText>
          <Typography variant="caption" color="text.secondary" sx={NOTE}>
            {note}
          </Typography>
        </CardContent>
      </Card>
    </Grid>
  );
}
