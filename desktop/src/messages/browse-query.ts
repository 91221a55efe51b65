import { HttpParams } from '@angular/common/http';
import { apiParams } from '../shared/api/api-url';
import { localMillis } from '../shared/format/local-time';
import { BrowseQuery, Position } from './message.model';

/** The browser's query form as it stands. */
export interface BrowseForm {
  position: Position;
  partition: number | null;
  offset: number | null;
  /** A local date and time as the date-time field gives it ("2026-12-16 15:40:00"), or ''. */
  timestamp: string;
  limit: number | null;
}

/** The query the form asks for: the fields as they stand, the time read as local time in epoch milliseconds. */
export function browseQuery(form: BrowseForm): BrowseQuery {
  return {
    position: form.position,
    partition: form.partition,
    offset: form.offset,
    timestamp: localMillis(form.timestamp),
    limit: form.limit,
  };
}

/**
 * The browse query keys, in order: position and limit always (an emptied limit goes as "null" and the agent
 * answers it), the partition when one is chosen, and only the offset or timestamp that the position uses.
 */
export function browseParams(query: BrowseQuery): HttpParams {
  return apiParams({
    position: query.position,
    limit: String(query.limit),
    partition: query.partition,
    offset: query.position === 'OFFSET' ? query.offset : null,
    timestamp: query.position === 'TIMESTAMP' ? query.timestamp : null,
  });
}
