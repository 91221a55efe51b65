import { Dialog } from '@angular/cdk/dialog';
import { ChangeDetectionStrategy, Component, effect, inject, input, untracked } from '@angular/core';
import { FormControl, ReactiveFormsModule } from '@angular/forms';
import { Router } from '@angular/router';
import { EmptyStateComponent } from '../../shared/empty-state/empty-state.component';
import { BytesPipe, NumberPipe } from '../../shared/format/format.pipes';
import { IconComponent } from '../../shared/icon/icon.component';
import { SpinnerComponent } from '../../shared/spinner/spinner.component';
import { ToastService } from '../../shared/toast/toast.service';
import { openCloneTopic } from '../clone-topic-dialog/clone-topic-dialog.component';
import { INTERNAL_TOPIC_REASONS, isInternalTopic } from '../internal-topic';
import { riskBadges, topicSizeNote } from '../topic-size';
import { TopicListStore } from '../topic-list.store';
import { TopicSummary } from '../topic.model';
import { TopicPrompts, renamedToast } from '../topic-prompts';
import { openTopicForm } from '../topic-form-dialog/topic-form-dialog.component';
import { PagerComponent } from '../../shared/pager/pager.component';
import { TooltipDirective } from '../../shared/tooltip/tooltip.directive';
import { WriteActionDirective } from '../../clusters/write-action.directive';
import { searchText, showStoredSearch } from '../../shared/search/search-debounce';

@Component({
  selector: 'app-topic-list',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [PagerComponent, ReactiveFormsModule, IconComponent, SpinnerComponent, EmptyStateComponent, NumberPipe, BytesPipe, TooltipDirective, WriteActionDirective],
  templateUrl: './topic-list.component.html',
  styleUrl: './topic-list.component.css',
})
export class TopicListComponent {
  private readonly dialog = inject(Dialog);
  private readonly prompts = inject(TopicPrompts);
  private readonly toasts = inject(ToastService);
  private readonly router = inject(Router);
  protected readonly store = inject(TopicListStore);

  readonly clusterId = input.required<string>();

  protected readonly search = new FormControl('', { nonNullable: true });
  protected readonly isInternal = isInternalTopic;
  protected readonly reasons = INTERNAL_TOPIC_REASONS;
  protected readonly riskBadges = riskBadges;
  protected readonly sizeNote = topicSizeNote;

  constructor() {
    effect(() => {
      const clusterId = this.clusterId();
      untracked(() => void this.store.init(clusterId));
    });
    showStoredSearch(this.search, this.store.search);
    searchText(this.search).subscribe((text) => void this.store.setSearch(text));
  }

  protected open(topic: TopicSummary): void {
    void this.router.navigate(['/clusters', this.clusterId(), 'topics', topic.name]);
  }

  protected create(): void {
    openTopicForm(this.dialog, { clusterId: this.clusterId() }).subscribe((created) => {
      if (created) {
        void this.store.reload();
      }
    });
  }

  protected clone(topic: TopicSummary, event: Event): void {
    event.stopPropagation();
    const clusterId = this.clusterId();
    openCloneTopic(this.dialog, { clusterId, topicName: topic.name }).subscribe((result) => {
      if (result?.copying) {
        // The copy's progress shows on the new topic's page.
        void this.router.navigate(['/clusters', clusterId, 'topics', result.name]);
      } else if (result) {
        void this.store.reload();
      }
    });
  }

  protected async rename(topic: TopicSummary, event: Event): Promise<void> {
    event.stopPropagation();
    if (isInternalTopic(topic)) {
      return;
    }
    const answer = await this.prompts.renameTo(topic.name);
    if (answer === null) {
      return;
    }
    try {
      await this.store.rename(topic.name, answer.newName, answer.copyMessages);
      this.toasts.success(...renamedToast(topic.name, answer.newName, answer.copyMessages));
    } catch {
      // The interceptor's toast tells the reason; the row stays.
    }
  }

  protected async confirmDelete(topic: TopicSummary, event: Event): Promise<void> {
    event.stopPropagation();
    if (isInternalTopic(topic)) {
      return;
    }
    if (!(await this.prompts.confirmDelete(topic.name))) {
      return;
    }
    try {
      await this.store.remove(topic.name);
      this.toasts.success('Topic deleted', topic.name);
    } catch {
      // The interceptor's toast tells the reason; the row stays.
    }
  }
}
