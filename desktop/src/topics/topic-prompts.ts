import { Dialog } from '@angular/cdk/dialog';
import { Injectable, inject } from '@angular/core';
import { firstValueFrom } from 'rxjs';
import { ConfirmService } from '../shared/confirm/confirm.service';
import { openNamePrompt } from './name-prompt-dialog/name-prompt-dialog.component';

/** The success toast of a rename: done, or under way while the messages are copied. */
export function renamedToast(name: string, renamed: string, copyMessages: boolean): [string, string] {
  return copyMessages
    ? ['Renaming topic', `Copying messages into ${renamed}; “${name}” is deleted once every message is copied.`]
    : ['Topic renamed', `${name} → ${renamed}`];
}

export interface RenameAnswer {
  newName: string;
  copyMessages: boolean;
}

/** The questions asked before a topic is renamed or deleted, the same from the list and the detail view. */
@Injectable({ providedIn: 'root' })
export class TopicPrompts {
  private readonly dialog = inject(Dialog);
  private readonly confirm = inject(ConfirmService);

  /** The name to rename the topic to and whether to copy its messages; null when cancelled or left unchanged. */
  async renameTo(name: string): Promise<RenameAnswer | null> {
    const entered = await firstValueFrom(
      openNamePrompt(this.dialog, {
        title: `Rename “${name}”`,
        label: 'New topic name',
        message: 'Kafka cannot rename topics. This creates a new topic and deletes the original. Without “Copy messages”, message data is NOT copied.',
        confirmLabel: 'Rename',
        initialValue: name,
        danger: true,
        option: {
          label: 'Copy messages',
          help: 'Copies the messages into the new topic first, in the background; the original is deleted only once every message has been copied. A copy that ends early leaves the original in place.',
        },
      }),
    );
    return entered && entered.name !== name ? { newName: entered.name, copyMessages: entered.option } : null;
  }

  confirmDelete(name: string): Promise<boolean> {
    return this.confirm.confirm({
      title: `Delete “${name}”?`,
      message: 'This permanently deletes the topic and all its messages from the Kafka cluster. This cannot be undone.',
      confirmLabel: 'Delete topic',
      danger: true,
    });
  }
}
