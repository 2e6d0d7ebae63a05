const DATA_PREFIX = 'data: ';

/** The data lines of a stream of server-sent events, as they arrive. Leaving the loop cancels the stream. */
export async function* streamedLines(stream) {
  const reader = stream.getReader();
  const decoder = new TextDecoder();
  let pending = '';
  try {
    for (let chunk = await reader.read(); !chunk.done; chunk = await reader.read()) {
      const frames = (pending + decoder.decode(chunk.value, { stream: true })).split('\n\n');
      pending = frames.pop();
      const lines = frames.flatMap((frame) => frame.split('\n'));
      yield* lines.filter((line) => line.startsWith(DATA_PREFIX)).map((line) => line.slice(DATA_PREFIX.length));
    }
  } finally {
    reader.cancel().catch(() => {});
  }
}
