import { ChangeDetectionStrategy, Component, inject, input } from '@angular/core';
import { RouterLink } from '@angular/router';
import { NumberPipe } from '../../shared/format/format.pipes';
import { IconComponent } from '../../shared/icon/icon.component';
import { SpinnerComponent } from '../../shared/spinner/spinner.component';
import { TooltipDirective } from '../../shared/tooltip/tooltip.directive';
import { CopyBannerStore } from './copy-banner.store';

/**
 * The newest copy of messages into a topic: its progress while it runs, and how it ended for a while after. The page
 * provides the store and starts the watch, so the watch outlives the banner while the page reloads.
 */
@Component({
  selector: 'app-copy-banner',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [RouterLink, IconComponent, SpinnerComponent, NumberPipe, TooltipDirective],
  templateUrl: './copy-banner.component.html',
  styleUrl: './copy-banner.component.css',
})
export class CopyBannerComponent {
  protected readonly store = inject(CopyBannerStore);

  /** The cluster the copy's source topic is linked in. */
  readonly clusterId = input.required<string>();
}
