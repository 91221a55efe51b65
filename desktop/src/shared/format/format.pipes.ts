import { Pipe, PipeTransform } from '@angular/core';
import { formatBytes, formatCount, formatDateTime, formatNumber } from './format';

@Pipe({ name: 'num' })
export class NumberPipe implements PipeTransform {
  transform(value: number | null | undefined): string {
    return formatNumber(value);
  }
}

/** `{{ n | count: 'broker' }}` → "1 broker", "3 brokers". */
@Pipe({ name: 'count' })
export class CountPipe implements PipeTransform {
  transform(value: number, singular: string, plural?: string): string {
    return formatCount(value, singular, plural);
  }
}

@Pipe({ name: 'dateTime' })
export class DateTimePipe implements PipeTransform {
  transform(value: string | number | null | undefined): string {
    return formatDateTime(value);
  }
}

@Pipe({ name: 'bytes' })
export class BytesPipe implements PipeTransform {
  transform(value: number | null | undefined): string {
    return formatBytes(value);
  }
}
