const FOCUSABLE = 'a[href], button, input, select, summary';

/**
 * Drives a `.modal` element. It closes on its `.modal-close` button, on its backdrop and on Escape (unless a field has
 * cancelled the key), keeps the focus inside while open, and gives it back afterwards.
 */
export class Dialog {
  #modal;
  #onClose;
  #opener = null;

  constructor(modal, onClose = () => {}) {
    this.#modal = modal;
    this.#onClose = onClose;
    modal.addEventListener('click', ({ target }) => {
      if (target === modal || target.closest('.modal-close')) this.close();
    });
    document.addEventListener('keydown', (event) => this.#onKey(event));
  }

  get isOpen() {
    return !this.#modal.classList.contains('hidden');
  }

  open() {
    this.#opener = document.activeElement;
    this.#modal.classList.remove('hidden');
    this.#modal.querySelector('.modal-close').focus();
  }

  close() {
    this.#modal.classList.add('hidden');
    this.#onClose();
    this.#opener?.focus();
  }

  #onKey(event) {
    if (!this.isOpen || event.defaultPrevented) return;
    if (event.key === 'Escape') this.close();
    if (event.key === 'Tab') this.#keepFocusInside(event);
  }

  #keepFocusInside(event) {
    const stops = [...this.#modal.querySelectorAll(FOCUSABLE)].filter(Dialog.#isReachable);
    if (event.shiftKey) stops.reverse();
    if (document.activeElement === stops.at(-1) || !this.#modal.contains(document.activeElement)) {
      event.preventDefault();
      stops[0].focus();
    }
  }

  static #isReachable(node) {
    const folded = node.matches('details:not([open]) > :not(summary), details:not([open]) > :not(summary) *');
    return !node.disabled && !folded && node.offsetParent !== null;
  }
}
