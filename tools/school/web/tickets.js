import { randomBytes } from 'node:crypto';

export const randomToken = () => randomBytes(16).toString('hex');

/** Values kept under unguessable keys: sessions, tokens, tickets. */
export class Tickets extends Map {
  constructor(prefix = '') {
    super();
    this.prefix = prefix;
  }

  issue(value) {
    const key = this.prefix + randomToken();
    this.set(key, value);
    return key;
  }

  /** The value of a key that may be used only once. */
  redeem(key) {
    const value = this.get(key);
    this.delete(key);
    return value;
  }
}
