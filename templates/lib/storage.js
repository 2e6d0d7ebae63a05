// Local storage throws where the browser forbids it or has no room left. The page then forgets its preferences.

export function readPreference(key) {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writePreference(key, value) {
  try {
    localStorage.setItem(key, value);
  } catch {}
}
