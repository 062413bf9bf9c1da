// A screen's word on its series of writes that was cut (see lib/writeSeries):
// it stands in the screen's notice bar from the screen's opening until the
// user closes it, which forgets the record.
import { useState } from 'react';
import type { NoticeBar } from './Notice';
import { useStandingNotice } from './Notice';
import { cutSeries, cutSeriesText, forgetCutSeries } from '../lib/writeSeries';

export function useCutSeriesNotice(bar: Pick<NoticeBar, 'notify' | 'dismiss'>, screen: string) {
  const [text, setText] = useState(() => {
    const record = cutSeries(screen);
    return record ? cutSeriesText(record) : '';
  });
  useStandingNotice(bar, text, 'warning', () => {
    forgetCutSeries(screen);
    setText('');
  });
}
