// Signatures drawn by known lognormal pulses, as a pen sampled every few milliseconds would record them.

/** Speed and direction of one pulse `u` seconds after its onset. */
function pulseVelocity(pulse, t) {
  const u = t - pulse.t0;
  if (!(u > 0)) return [0, 0];
  const z = (Math.log(u) - pulse.mu) / pulse.sigma;
  const speed = (pulse.d / (pulse.sigma * Math.sqrt(2 * Math.PI) * u)) * Math.exp(-(z * z) / 2);
  // A smooth turn from start to end; the model's own progress curve is not needed to draw one.
  const progress = 1 / (1 + Math.exp(-1.7 * z));
  const direction = pulse.thetaS + (pulse.thetaE - pulse.thetaS) * progress;
  return [speed * Math.cos(direction), speed * Math.sin(direction)];
}

/** `count` pulses, one every `spacing` seconds, each turning the other way. `variant` shifts them a little. */
export function loopingPulses(count, spacing = 0.15, variant = 0) {
  return Array.from({ length: count }, (_, i) => {
    const direction = (i % 2 === 0 ? 0.3 : 2.6) + 0.1 * (i % 5) + 0.05 * variant;
    return {
      d: 60 + 10 * (i % 3) + variant,
      t0: 0.02 + spacing * i,
      mu: -1.9 + 0.05 * (i % 4),
      sigma: 0.25 + 0.03 * (i % 3),
      thetaS: direction,
      thetaE: direction + (i % 2 === 0 ? 0.9 : -0.9),
    };
  });
}

/** A capture of one stroke drawn by `pulses`, sampled every `intervalMs`. */
export function pulseCapture(pulses, { intervalMs = 8, start = [100, 150] } = {}) {
  const last = pulses.at(-1);
  const end = last.t0 + Math.exp(last.mu + 3 * last.sigma);
  const step = 0.0001;
  const points = [];
  let [x, y] = start;
  let nextSample = 0;
  for (let t = 0; t <= end; t += step) {
    if (t >= nextSample) {
      points.push({ x: Math.round(x * 100) / 100, y: Math.round(y * 100) / 100, t: Math.round(t * 1e6) / 1e3, p: 0.5 });
      nextSample += intervalMs / 1000;
    }
    for (const pulse of pulses) {
      const [vx, vy] = pulseVelocity(pulse, t + step / 2);
      x += vx * step;
      y += vy * step;
    }
  }
  return {
    version: 1,
    surface_width: 900,
    surface_height: 300,
    pointer_type: 'pen',
    has_pressure: false,
    strokes: [{ points }],
  };
}
