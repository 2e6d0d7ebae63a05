// What a desktop test starts from: a display, a session bus with an unlocked keyring, and the program itself.
//
//     const desktop = await useDesktop(school);                     // for the whole file
//     const kova = await desktop.start();                           // the real program, on the stand-in school
//     await desktop.type('demo');
//     assert.equal(await kova.close(), 0);
import { execFile } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { deflateSync } from 'node:zlib';
import { builtProgram, neutralEnvironment, stopCleanly } from './host.js';
import { own } from './kova.js';
import { Program, projectPath, temporaryFolder } from './program.js';
import { patienceMs, until } from './until.js';
import { askToClose } from './x11.js';

const run = promisify(execFile);

export const applicationId = 'example.norvane.kova';
const screen = { width: 1600, height: 1000 };

/** A virtual X display, whose picture can be saved. */
class Display {
  #program;

  constructor(program, number, frameFolder) {
    this.#program = program;
    this.name = `:${number}`;
    this.frameFile = join(frameFolder, 'Xvfb_screen0');
  }

  /** Saves what the screen shows as a PNG file. */
  screenshot(file) {
    writeFileSync(file, pngOfXwd(readFileSync(this.frameFile)));
  }

  /** What the screen shows now: its size, and the colour of a point as [red, green, blue]. */
  picture() {
    return pictureOfXwd(readFileSync(this.frameFile));
  }

  stop() {
    return this.#program.stop();
  }
}

async function startDisplay() {
  const frameFolder = temporaryFolder();
  const { width, height } = screen;
  const args = ['-displayfd', '1', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp', '-fbdir', frameFolder];
  const program = new Program('Xvfb', args);
  const [, number] = await program.waitFor(() => /^(\d+)\n/.exec(program.output));
  return new Display(program, number, frameFolder);
}

/** A private session bus, with a keyring unlocked on it, for as long as its standard input stays open. */
class Session {
  #program;

  constructor(program, { bus }) {
    this.#program = program;
    this.bus = bus;
  }

  /** Waits until a line of what the bus carries holds `text`: the bus is watched from its start. */
  carried(text) {
    return this.#program.waitFor(() => this.#program.output.includes(text));
  }

  async stop() {
    this.#program.endInput();
    const timer = setTimeout(() => this.#program.stop(), patienceMs);
    await this.#program.ended;
    clearTimeout(timer);
  }
}

async function startSession(env) {
  const program = new Program('dbus-run-session', ['--', 'sh', projectPath('tests/support/desktop-session.sh')], {
    env,
  });
  const session = new Session(program, await program.greeting());
  await session.carried('member=NameAcquired');
  return session;
}

/** The running program. */
class Kova {
  #program;

  constructor(program) {
    this.#program = program;
  }

  get log() {
    return this.#program.log;
  }

  get status() {
    return this.#program.status;
  }

  /** Waits until the log holds a text. */
  logged(text) {
    return this.#program.waitFor(() => this.log.includes(text));
  }

  /** The server's origin, as the main window's first page showed it. */
  get origin() {
    return /page loaded address="(http:\/\/127\.0\.0\.1:\d+)\//.exec(this.log)?.[1];
  }

  /** Waits until the main window has loaded a page of the server at `path`, and not at a longer one. */
  waitForPage(path) {
    const loaded = new RegExp(`page loaded address="http://127\\.0\\.0\\.1:\\d+${path}"`);
    return this.#program.waitFor(() => loaded.test(this.log));
  }

  /** Waits for the program to end of itself, and gives its status. */
  async ended() {
    return this.#program.ended;
  }

  stop() {
    return stopCleanly(this.#program);
  }
}

/** A desktop: display, session bus and keyring, a home with its XDG folders, and a browser that only notes addresses. */
class Desktop {
  constructor(school, display, session, home) {
    Object.assign(this, { school, display, session, home });
    this.opened = join(home, 'opened.txt');
    this.downloads = join(home, 'Downloads');
  }

  get environment() {
    const { home } = this;
    return {
      ...neutralEnvironment(),
      ...this.school.environment,
      HOME: home,
      XDG_CONFIG_HOME: join(home, '.config'),
      XDG_DATA_HOME: join(home, '.local/share'),
      XDG_CACHE_HOME: join(home, '.cache'),
      XDG_RUNTIME_DIR: join(home, 'run'),
      DISPLAY: this.display.name,
      DBUS_SESSION_BUS_ADDRESS: this.session.bus,
      // Without a GPU, and with the web processes in the program's own sandbox-free session.
      WEBKIT_DISABLE_COMPOSITING_MODE: '1',
      LIBGL_ALWAYS_SOFTWARE: '1',
    };
  }

  /** The program's own data folder, where its sessions, profile and port lie. */
  get dataFolder() {
    return join(this.home, '.local/share', applicationId);
  }

  /** Starts kova, in the working folder `cwd` if given. `env` adds settings, or unsets them by undefined. */
  async start({ env = {}, program = builtProgram('kova'), cwd } = {}) {
    return own(new Kova(new Program(program, [], { env: { ...this.environment, ...env }, cwd })), this.owner);
  }

  /** Types into whatever has the keyboard's focus. A "\n" is the Return key. */
  async type(text) {
    for (const [index, line] of text.split('\n').entries()) {
      if (index > 0) await this.#xdotool('key', 'Return');
      if (line) await this.#xdotool('type', '--delay', '20', line);
    }
  }

  key(name) {
    return this.#xdotool('key', name);
  }

  /** Clicks at a point of the screen. */
  async click(x, y) {
    await this.#xdotool('mousemove', String(x), String(y));
    await this.#xdotool('click', '1');
  }

  /** Waits for a window named `name`, and gives its id. */
  async window(name) {
    return until(async () => (await this.windows(name))[0]);
  }

  /** The ids of the windows named `name` that are shown now, perhaps none. */
  windows(name) {
    return until(() => this.#search(name));
  }

  /** The ids of the windows named `name` that are shown, or nothing when a window went while the search looked. */
  async #search(name) {
    try {
      const { stdout } = await this.#xdotool('search', '--onlyvisible', '--name', `^${name}$`);
      return stdout.trim().split('\n').filter(Boolean);
    } catch (error) {
      // Finding none, xdotool fails and says nothing.
      if (error.code === 1 && error.stderr === '') return [];
      // It walks the tree of windows, and a window that was in it can be gone by the time it asks about it.
      if (error.stderr?.includes('BadWindow')) return null;
      throw error;
    }
  }

  /** Asks the window to close, as its title bar's button would. */
  close(window) {
    return askToClose(this.display.name, window);
  }

  /** The addresses that the system's opener was given, in order. */
  openedAddresses() {
    try {
      return readFileSync(this.opened, 'utf8').split('\n').filter(Boolean);
    } catch {
      return [];
    }
  }

  #xdotool(...args) {
    return run('xdotool', args, { env: this.environment, timeout: patienceMs });
  }
}

/** Makes the stand-in for the user's browser: a desktop entry for web addresses that writes them to a file. */
function prepareHome(home, opened) {
  for (const folder of ['.config', '.local/share/applications', '.cache', 'run', 'Downloads']) {
    mkdirSync(join(home, folder), { recursive: true, mode: 0o700 });
  }
  const browser = join(home, 'browser');
  writeFileSync(browser, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`, { mode: 0o700 });
  const entry = ['[Desktop Entry]', 'Type=Application', 'Name=Browser', `Exec=${browser} %u`];
  entry.push('MimeType=x-scheme-handler/http;x-scheme-handler/https;', '');
  writeFileSync(join(home, '.local/share/applications/browser.desktop'), entry.join('\n'));
  const defaults = ['[Default Applications]', 'x-scheme-handler/http=browser.desktop'];
  defaults.push('x-scheme-handler/https=browser.desktop', '');
  writeFileSync(join(home, '.config/mimeapps.list'), defaults.join('\n'));
}

/** The settings of a French locale, made for the test: a new machine has none but C. */
export async function frenchLocale() {
  const folder = temporaryFolder();
  await run('localedef', ['-i', 'fr_FR', '-f', 'UTF-8', join(folder, 'fr_FR.UTF-8')], { timeout: patienceMs });
  return { LOCPATH: folder, LANG: 'fr_FR.UTF-8', LANGUAGE: 'fr' };
}

/** Starts a display, a session bus and a keyring for the owner, a test or by default the whole file. */
export async function useDesktop(school, owner) {
  const home = temporaryFolder();
  const display = own(await startDisplay(), owner);
  // Without the accessibility bridge, which would start a service that writes to the bus's standard output.
  const sessionEnvironment = {
    HOME: home,
    XDG_DATA_HOME: join(home, '.local/share'),
    DISPLAY: display.name,
    NO_AT_BRIDGE: '1',
  };
  const session = own(await startSession({ ...neutralEnvironment(), ...sessionEnvironment }), owner);
  const desktop = new Desktop(school, display, session, home);
  desktop.owner = owner;
  prepareHome(home, desktop.opened);
  return desktop;
}

/** An X dump, as Xvfb keeps its screen: 32 bits a pixel in blue, green, red order. */
function pictureOfXwd(dump) {
  const field = (index) => dump.readUInt32BE(index * 4);
  const [headerSize, width, height, bytesPerLine, colourCount] = [field(0), field(4), field(5), field(12), field(19)];
  const pixels = dump.subarray(headerSize + colourCount * 12);
  const rgb = (x, y) => {
    const at = y * bytesPerLine + x * 4;
    return [pixels[at + 2], pixels[at + 1], pixels[at]];
  };
  return { width, height, rgb };
}

/** The picture of an X dump as a PNG file. */
export function pngOfXwd(dump) {
  const { width, height, rgb } = pictureOfXwd(dump);
  const rows = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) rows.set(rgb(x, y), y * (width * 3 + 1) + 1 + x * 3);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  return Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(rows)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

function chunk(type, data) {
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const check = Buffer.alloc(4);
  check.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, check]);
}

function crc32(bytes) {
  let crc = ~0;
  for (const byte of bytes) {
    crc ^= byte;
    for (let bit = 0; bit < 8; bit++) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return ~crc >>> 0;
}
