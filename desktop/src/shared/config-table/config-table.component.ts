import { ChangeDetectionStrategy, Component, input } from '@angular/core';
import { CopyButtonComponent } from '../copy/copy-button.component';
import { BreakableTextComponent } from '../text/breakable-text.component';

/** One configuration entry as the table shows it; `badge` says where its value comes from. */
export interface ConfigTableRow {
  name: string;
  value: string | null;
  readOnly: boolean;
  /** Never shown: the value is replaced by dots. */
  sensitive: boolean;
  badge: string;
  /** The badge in the accent style, for a value set on purpose. */
  accent: boolean;
}

/** A configuration as a table of key, value and source, with a head that stays in view while it scrolls. */
@Component({
  selector: 'app-config-table',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [BreakableTextComponent, CopyButtonComponent],
  template: `
    <div class="table-box config-box">
      <table class="table config" [attr.aria-label]="label()">
        <colgroup>
          <col class="key-col" />
          <col />
          <col class="source-col" />
        </colgroup>
        <thead>
          <tr>
            <th>Key</th>
            <th>Value</th>
            <th>Source</th>
          </tr>
        </thead>
        <tbody>
          @for (entry of entries(); track entry.name) {
            <tr>
              <td class="key mono">
                <app-breakable-text [text]="entry.name" />
                @if (entry.readOnly) {
                  &ngsp;<span class="badge badge-neutral">ro</span>
                }
              </td>
              <td class="value mono">
                @if (entry.sensitive) {
                  <span class="faint">••••••</span>
                } @else if (entry.value) {
                  <span class="with-copy">
                    <app-breakable-text [text]="entry.value" />
                    <app-copy-button [value]="entry.value" [label]="'Copy the value of ' + entry.name" [size]="13" />
                  </span>
                }
              </td>
              <td>
                <span class="badge" [class.badge-accent]="entry.accent" [class.badge-neutral]="!entry.accent">{{ entry.badge }}</span>
              </td>
            </tr>
          }
        </tbody>
      </table>
    </div>
  `,
  styles: `
    .table-box {
      overflow: auto;
      max-height: 60vh;
      border: 1px solid var(--border);
      border-radius: var(--radius);
    }
    .config thead th {
      position: sticky;
      top: 0;
      z-index: 1;
    }
    .config {
      /* Columns take the card's width, never the content's, so the table never scrolls sideways. */
      table-layout: fixed;
    }
    .config .key-col {
      width: 36%;
    }
    .config .source-col {
      width: 9rem;
    }
    .config .key .badge {
      margin-left: 2px;
    }
    .config .value {
      color: var(--text-muted);
    }
    /* A value followed by its copy button, which stays beside the value's last line. */
    .with-copy {
      display: flex;
      align-items: flex-start;
      gap: 4px;
      min-width: 0;
    }
    .with-copy app-breakable-text {
      min-width: 0;
      padding-top: 1px;
    }
    /* The copy button of a row shows while the row is pointed at or holds the focus. */
    .config .value app-copy-button {
      opacity: 0;
    }
    .config tr:hover .value app-copy-button,
    .config .value app-copy-button:focus-within {
      opacity: 1;
    }
  `,
})
export class ConfigTableComponent {
  readonly entries = input.required<readonly ConfigTableRow[]>();
  readonly label = input('Configuration');
}
