// The drawing pad: it records the pen's own movement, every sample with its time and pressure, as the server wants it.

const POINTER_TYPES = ['mouse', 'pen', 'touch'];

function rounded(value, decimals) {
  const scale = 10 ** decimals;
  return Math.round(value * scale) / scale;
}

/** A pad on `canvas` that calls `changed` after every change of what it holds. */
export function createPad(canvas, maxPoints, changed) {
  const state = {
    strokes: [],
    active: null,
    pointerId: null,
    origin: null,
    // The rounded time of the last sample, which is what the server compares.
    lastTime: null,
    surface: null,
    geometry: null,
    pointerType: 'unknown',
    overflow: false,
  };

  const pointCount = () => state.strokes.reduce((sum, stroke) => sum + stroke.length, 0);

  function recordSample(sample) {
    if (pointCount() >= maxPoints) {
      state.overflow = true;
      return;
    }
    state.origin ??= sample.timeStamp;
    const t = rounded(sample.timeStamp - state.origin, 3);
    if (!Number.isFinite(t) || (state.lastTime !== null && t <= state.lastTime)) return;
    const { left, top, width } = state.geometry;
    const scale = width ? state.surface.width / width : 1;
    const x = rounded((sample.clientX - left) * scale, 2);
    const y = rounded((sample.clientY - top) * scale, 2);
    if (!Number.isFinite(x) || !Number.isFinite(y)) return;
    const pressure = sample.pressure;
    const p = Number.isFinite(pressure) && pressure >= 0 && pressure <= 1 ? rounded(pressure, 3) : 0.5;
    state.active.push({ x, y, t, p });
    state.lastTime = t;
  }

  function recordEvent(event) {
    const batch = event.getCoalescedEvents?.() ?? [];
    for (const sample of batch.length ? batch : [event]) recordSample(sample);
  }

  function penDown(event) {
    if (state.pointerId !== null || !event.isPrimary) return;
    state.pointerId = event.pointerId;
    canvas.setPointerCapture?.(event.pointerId);
    state.geometry = canvas.getBoundingClientRect();
    state.surface ??= { width: state.geometry.width, height: state.geometry.height };
    if (POINTER_TYPES.includes(event.pointerType)) state.pointerType = event.pointerType;
    state.active = [];
    state.strokes.push(state.active);
    recordEvent(event);
    event.preventDefault();
    changed();
  }

  function penMove(event) {
    if (event.pointerId !== state.pointerId) return;
    recordEvent(event);
    event.preventDefault();
    changed();
  }

  function penUp(event) {
    if (event.pointerId !== state.pointerId) return;
    state.pointerId = null;
    if (state.active.length < 2) state.strokes.pop();
    state.active = null;
    changed();
  }

  function reset() {
    Object.assign(state, { strokes: [], active: null, origin: null, lastTime: null, surface: null, overflow: false });
    changed();
  }

  function undo() {
    state.strokes.pop();
    if (state.strokes.length) changed();
    else reset();
  }

  function draw() {
    const ratio = window.devicePixelRatio || 1;
    const width = canvas.clientWidth;
    const height = canvas.clientHeight;
    canvas.width = Math.round(width * ratio);
    canvas.height = Math.round(height * ratio);
    const context = canvas.getContext('2d');
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    context.clearRect(0, 0, width, height);
    context.strokeStyle = getComputedStyle(canvas).color;
    context.globalAlpha = 0.35;
    context.setLineDash([6, 6]);
    context.lineWidth = 1;
    context.beginPath();
    context.moveTo(width * 0.06, height * 0.75);
    context.lineTo(width * 0.94, height * 0.75);
    context.stroke();
    context.globalAlpha = 1;
    context.setLineDash([]);
    context.lineWidth = 2;
    context.lineCap = 'round';
    context.lineJoin = 'round';
    const scale = state.surface?.width ? width / state.surface.width : 1;
    for (const stroke of state.strokes) {
      context.beginPath();
      for (const [index, { x, y }] of stroke.entries()) {
        if (index) context.lineTo(x * scale, y * scale);
        else context.moveTo(x * scale, y * scale);
      }
      context.stroke();
    }
  }

  /** What the server takes: the capture as it was recorded. */
  function capture(version) {
    const pressures = new Set(state.strokes.flat().map((point) => point.p));
    return {
      version,
      surface_width: state.surface?.width ?? 0,
      surface_height: state.surface?.height ?? 0,
      pointer_type: state.pointerType,
      has_pressure: pressures.size > 2,
      strokes: state.strokes.map((points) => ({ points })),
    };
  }

  canvas.addEventListener('pointerdown', penDown);
  canvas.addEventListener('pointermove', penMove);
  canvas.addEventListener('pointerup', penUp);
  canvas.addEventListener('pointercancel', penUp);

  return {
    state,
    pointCount,
    reset,
    undo,
    draw,
    capture,
  };
}
