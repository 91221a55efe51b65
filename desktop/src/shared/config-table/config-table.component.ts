import { ChangeDetectionStrategy, Component, input } from '@angular/core';
import { CopyButtonComponent } from '../copy/copy-button.component';
import { BreakableTextComponent } from '../text/breakable-text.component';

/** One configuration entry as the agent describes it, for a broker or a topic. */
export interface ConfigEntry {
  name: string;
  value: string | null;
  readOnly: boolean;
  sensitive: boolean;
  isDefault: boolean;
  /** Where the value comes from, when the owner tells more than default or overridden (a broker does). */
  source?: string;
}

/** Key, value and source of configuration entries; a sensitive value never reaches the screen. */
@Component({
  selector: 'app-config-table',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [BreakableTextComponent, CopyButtonComponent],
  templateUrl: './config-table.component.html',
  styleUrl: './config-table.component.css',
})
export class ConfigTableComponent {
  readonly entries = input.required<readonly ConfigEntry[]>();
  readonly label = input('Configuration');
}
