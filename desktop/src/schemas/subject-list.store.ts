import { inject } from '@angular/core';
import { signalStore } from '@ngrx/signals';
import { withPagedList } from '../shared/state/paged-list';
import { SubjectSummary } from './schema.model';
import { SchemaService } from './schema.service';

export const SUBJECT_PAGE_SIZE = 50;

/** The registry subjects of one cluster, page by page; one instance for the run, so page and search outlive the view. */
export const SubjectListStore = signalStore(
  { providedIn: 'root' },
  withPagedList({
    pageSize: SUBJECT_PAGE_SIZE,
    filters: {},
    key: (subject: SubjectSummary) => subject.subject,
    api: (schemas = inject(SchemaService)) => ({
      list: (clusterId, { search, page, size }) => schemas.subjects(clusterId, search, page, size),
      remove: (clusterId, subject) => schemas.deleteSubject(clusterId, subject),
    }),
  }),
);
