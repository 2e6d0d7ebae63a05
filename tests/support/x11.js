// Just enough of the X protocol to do what a window manager does when its close button is pressed: send the window
// the message WM_DELETE_WINDOW. xdotool can only destroy a window, which a program never sees as a request to close.
import { once } from 'node:events';
import { createConnection } from 'node:net';

const opcodes = { internAtom: 16, sendEvent: 25, getInputFocus: 43 };
const clientMessage = 33;

/** Reads the answers of the X server in order, each of a known size. */
class Replies {
  #bytes = Buffer.alloc(0);
  #waiting = [];

  constructor(socket) {
    socket.on('data', (data) => {
      this.#bytes = Buffer.concat([this.#bytes, data]);
      this.#serve();
    });
  }

  /** The next `size` bytes, or, with a function, as many as it reads from the first eight. */
  take(size) {
    return new Promise((done) => {
      this.#waiting.push({ size, done });
      this.#serve();
    });
  }

  #serve() {
    while (this.#waiting.length > 0) {
      const [{ size, done }] = this.#waiting;
      if (this.#bytes.length < 8) return;
      const length = typeof size === 'function' ? size(this.#bytes) : size;
      if (this.#bytes.length < length) return;
      this.#waiting.shift();
      done(this.#bytes.subarray(0, length));
      this.#bytes = this.#bytes.subarray(length);
    }
  }
}

function internAtom(name) {
  const padded = Math.ceil(name.length / 4) * 4;
  const request = Buffer.alloc(8 + padded);
  request.writeUInt8(opcodes.internAtom, 0);
  request.writeUInt16LE(2 + padded / 4, 2);
  request.writeUInt16LE(name.length, 4);
  request.write(name, 8, 'latin1');
  return request;
}

function deleteWindowMessage(window, protocols, deleteWindow) {
  const request = Buffer.alloc(44);
  request.writeUInt8(opcodes.sendEvent, 0);
  request.writeUInt16LE(11, 2);
  request.writeUInt32LE(window, 4);
  request.writeUInt8(clientMessage, 12);
  request.writeUInt8(32, 13);
  request.writeUInt32LE(window, 16);
  request.writeUInt32LE(protocols, 20);
  request.writeUInt32LE(deleteWindow, 24);
  return request;
}

/** Asks the window `window` (a number) of the display `display` (":N") to close, as its title bar's button would. */
export async function askToClose(display, window) {
  const socket = createConnection(`/tmp/.X11-unix/X${display.slice(1)}`);
  await once(socket, 'connect');
  const replies = new Replies(socket);
  try {
    const setup = Buffer.alloc(12);
    setup.write('l', 0, 'latin1');
    setup.writeUInt16LE(11, 2);
    socket.write(setup);
    const accepted = await replies.take((bytes) => 8 + bytes.readUInt16LE(6) * 4);
    if (accepted[0] !== 1) throw new Error(`The X server refused the connection on ${display}`);

    socket.write(Buffer.concat([internAtom('WM_PROTOCOLS'), internAtom('WM_DELETE_WINDOW')]));
    const [protocols, deleteWindow] = [await replies.take(32), await replies.take(32)].map((reply) => {
      if (reply[0] !== 1) throw new Error('The X server refused an atom');
      return reply.readUInt32LE(8);
    });
    socket.write(deleteWindowMessage(Number(window), protocols, deleteWindow));
    // A question with an answer: once it comes, the message before it has been handled.
    const roundTrip = Buffer.alloc(4);
    roundTrip.writeUInt8(opcodes.getInputFocus, 0);
    roundTrip.writeUInt16LE(1, 2);
    socket.write(roundTrip);
    const answer = await replies.take(32);
    if (answer[0] !== 1) throw new Error(`The X server refused to send the message to window ${window}`);
  } finally {
    socket.destroy();
  }
}
