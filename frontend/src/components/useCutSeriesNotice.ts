// A screen's word on its series of writes that was cut (see lib/writeSeries):
// it stands in the screen's notice bar from the screen's opening until the
// user closes it, which forgets the record.
import { useEffect, useState } from 'react';
import type { NoticeBar } from './Notice';
import { useStandingNotice } from './Notice';
import { cutSeries, cutSeriesText, forgetCutSeries } from '../lib/writeSeries';

export function useCutSeriesNotice(bar: Pick<NoticeBar, 'notify' | 'dismiss'>, screen: string) {
  const [text, setText] = useState('');
  useEffect(() => {
    let shown = true;
    void cutSeries(screen).then((record) => {
      if (shown && record) setText(cutSeriesText(record));
    });
    return () => {
      shown = false;
    };
  }, [screen]);
  useStandingNotice(bar, text, 'warning', () => {
    forgetCutSeries(screen);
    setText('');
  });
}
