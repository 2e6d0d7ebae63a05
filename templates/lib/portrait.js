import { element } from './dom.js';

/**
 * The directory photo of `id`, which gives way to the `placeholder` element when the portal has none.
 * Without an id, the placeholder at once. `selector` is the image's, as `element` takes it.
 */
export function portrait(id, selector, placeholder, alt = '') {
  if (!id) return placeholder;
  const photo = element(selector, { alt, loading: 'lazy', src: `/api/annuaire/photo/${encodeURIComponent(id)}` });
  photo.addEventListener('error', () => photo.replaceWith(placeholder));
  return photo;
}

/** The first letters of the first two words, in capitals. Words shorter than `minLength` do not count. */
export function initials(name, minLength = 1) {
  const words = name.split(/\s+/).filter((word) => word.length >= minLength);
  const letters = words.slice(0, 2).map(([first]) => first);
  return letters.join('').toUpperCase();
}
