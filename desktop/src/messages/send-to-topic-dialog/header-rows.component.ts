import { ChangeDetectionStrategy, Component, input } from '@angular/core';
import { FormArray, FormControl, FormGroup, ReactiveFormsModule } from '@angular/forms';
import { IconComponent } from '../../shared/icon/icon.component';
import { TooltipDirective } from '../../shared/tooltip/tooltip.directive';

export const headerRow = () =>
  new FormGroup({
    key: new FormControl('', { nonNullable: true }),
    value: new FormControl('', { nonNullable: true }),
  });

export const nameRow = () => new FormGroup({ name: new FormControl('', { nonNullable: true }) });

/** The headers a republish adds (name and value) and removes (name), each a list of rows with Add and Remove. */
@Component({
  selector: 'app-header-rows',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ReactiveFormsModule, IconComponent, TooltipDirective],
  template: `
    <div class="panel">
      <div class="panel-head">
        <span class="field-label">Add headers</span>
        <button type="button" class="btn btn-sm btn-subtle" (click)="add().push(header())"><app-icon name="plus" [size]="14" /> Add</button>
      </div>
      @for (row of add().controls; track row; let i = $index) {
        <div class="config-row" [formGroup]="row">
          <input class="input mono" formControlName="key" placeholder="name" [attr.aria-label]="'Added header ' + (i + 1) + ' name'" />
          <input class="input mono" formControlName="value" placeholder="value" [attr.aria-label]="'Added header ' + (i + 1) + ' value'" />
          <button type="button" class="btn btn-icon" aria-label="Remove row" appTooltip="Remove row" (click)="add().removeAt(i)"><app-icon name="close" [size]="15" /></button>
        </div>
      }
    </div>
    <div class="panel">
      <div class="panel-head">
        <span class="field-label">Remove headers</span>
        <button type="button" class="btn btn-sm btn-subtle" (click)="remove().push(name())"><app-icon name="plus" [size]="14" /> Add</button>
      </div>
      @for (row of remove().controls; track row; let i = $index) {
        <div class="name-row" [formGroup]="row">
          <input class="input mono" formControlName="name" placeholder="name" [attr.aria-label]="'Removed header ' + (i + 1) + ' name'" />
          <button type="button" class="btn btn-icon" aria-label="Remove row" appTooltip="Remove row" (click)="remove().removeAt(i)"><app-icon name="close" [size]="15" /></button>
        </div>
      }
    </div>
  `,
  styleUrl: '../../topics/topic-dialog.css',
  styles: `
    :host { display: flex; flex-direction: column; gap: 10px; }
    .name-row { display: grid; grid-template-columns: minmax(0, 1fr) auto; gap: 8px; align-items: center; }
  `,
})
export class HeaderRowsComponent {
  readonly add = input.required<FormArray<ReturnType<typeof headerRow>>>();
  readonly remove = input.required<FormArray<ReturnType<typeof nameRow>>>();
  protected readonly header = headerRow;
  protected readonly name = nameRow;
}
