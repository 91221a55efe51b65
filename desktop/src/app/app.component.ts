import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { RouterOutlet } from '@angular/router';
import { DownloadNotices } from '../shared/download/download-notices';
import { ThemeService } from '../shared/theme/theme.service';
import { ToastContainerComponent } from '../shared/toast/toast-container.component';
import { AgentService } from './agent/agent.service';
import { BackendService } from '../shared/api/backend.service';
import { FailureScreenComponent } from './connection/failure-screen.component';
import { ReconnectingBannerComponent } from './connection/reconnecting-banner.component';
import { StartupScreenComponent } from './connection/startup-screen.component';

@Component({
  selector: 'app-root',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [RouterOutlet, StartupScreenComponent, FailureScreenComponent, ReconnectingBannerComponent, ToastContainerComponent],
  template: `
    @if (agent.ready()) {
      <router-outlet />
    } @else if (agent.state() === 'starting') {
      <app-startup-screen />
    } @else {
      <app-failure-screen />
    }
    @if (agent.state() === 'reconnecting') {
      <app-reconnecting-banner />
    }
    <app-toast-container />
  `,
})
export class AppComponent {
  // Created here so the stored theme applies as soon as the application starts.
  protected readonly theme = inject(ThemeService);
  protected readonly agent = inject(AgentService);
  protected readonly backend = inject(BackendService);
  // Listens from the start: a download ends after the view that began it may be gone.
  protected readonly downloads = inject(DownloadNotices);
}
