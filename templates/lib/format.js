export function twoDigits(number) {
  return String(number).padStart(2, '0');
}

/** "1 inscrit", "3 inscrits". French keeps the singular for zero. */
export function counted(count, noun, ending = 's') {
  return `${count} ${noun}${count > 1 ? ending : ''}`;
}

/** The local day of `date` as the server writes it, YYYYMMDD, or with a separator. */
export function dayDigits(date, separator = '') {
  return [date.getFullYear(), twoDigits(date.getMonth() + 1), twoDigits(date.getDate())].join(separator);
}

export const compareFrench = new Intl.Collator('fr').compare;
