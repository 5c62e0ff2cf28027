#version 330 core
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D textureBuffer;
uniform int swap;

uniform sampler2D data;
uniform sampler2D texture1;
uniform vec2 resolution;
uniform float time;
uniform vec2 mouse;
uniform vec2 previousMouse;
uniform float rms;
uniform float hf_rms;
uniform float lf_rms;
uniform float feedback_a;
uniform float feedback_b;
uniform float note;
uniform float velocity;
uniform float mod_wheel;
uniform float extraParams[16];
uniform float random_effect;

const float TAU = 6.28318530718;

// Position i (0..185) of the control list.
float P (int i) { return texture (data, vec2 (float (i) / 185.0, 0.0)).r; }

float seconds() { return time / 60.0; }

// The pad now and one frame earlier, 0..1 with y up.
vec2 padNow() { return previousMouse / max (resolution, vec2 (1.0)); }
vec2 padBefore() { return mouse / max (resolution, vec2 (1.0)); }

// The output level as 0..1 with a soft knee.
float level() { return 1.0 - exp (-7.0 * rms); }

// Pitch class (0..1 around the octave) and height (0..1) of the last note.
float pitchClass() { return fract (note * 127.0 / 12.0); }
float pitchHeight() { return clamp ((note * 127.0 - 24.0) / 72.0, 0.0, 1.0); }

// Centred coordinates with square pixels, the short side spanning -0.5..0.5.
vec2 centred (vec2 uv) { return (uv - 0.5) * vec2 (resolution.x / max (resolution.y, 1.0), 1.0); }
vec2 centredPad() { return centred (padNow()); }

// Noise from the scene texture: r is broad, g fine, b the visual's own pattern.
vec4 tex (vec2 p) { return texture (texture1, p); }
float fbm (vec2 p)
{
    return 0.55 * tex (p).r + 0.3 * tex (p * 2.03 + 0.17).r + 0.15 * tex (p * 4.11 + 0.41).g;
}

vec3 cosinePalette (float t, vec3 a, vec3 b, vec3 c, vec3 d) { return a + b * cos (TAU * (c * t + d)); }

vec3 hsv (float h, float s, float v)
{
    vec3 k = clamp (abs (mod (h * 6.0 + vec3 (0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0);
    return v * mix (vec3 (1.0), k, s);
}

mat2 rotation (float a) { float c = cos (a), s = sin (a); return mat2 (c, s, -s, c); }

vec4 previous (vec2 uv) { return texture (textureBuffer, uv); }

void main()
{
    vec2 uv = vUv;
    vec2 px = 1.0 / max (resolution, vec2 (1.0));
    float here = previous (uv).r * 2.0 - 1.0;
    float last = previous (uv).g * 2.0 - 1.0;
    float around = (previous (uv + vec2 (px.x, 0.0)).r + previous (uv - vec2 (px.x, 0.0)).r
                  + previous (uv + vec2 (0.0, px.y)).r + previous (uv - vec2 (0.0, px.y)).r) - 2.0;
    float damping = 0.965 + 0.03 * P (97);
    float next = (around - last) * damping;
    // The surface is kept in 8 bits: a ripple smaller than a step or two would
    // go on trembling for ever, so a little friction and a dead zone let the
    // water come to rest flat.
    next -= clamp (next, -1.0 / 255.0, 1.0 / 255.0);
    next *= step (3.0 / 255.0, abs (next));
    vec2 d = (uv - padNow()) * vec2 (resolution.x / max (resolution.y, 1.0), 1.0);
    float source = exp (-dot (d, d) * 5000.0);
    float pulse = sin (time * (0.35 + 0.5 * pitchHeight())) * level() * (0.6 + velocity);
    next += source * pulse * 1.6;
    // A moving pad draws a wake.
    float moved = length (padNow() - padBefore());
    vec2 e = (uv - padBefore()) * vec2 (resolution.x / max (resolution.y, 1.0), 1.0);
    next += exp (-dot (e, e) * 5000.0) * clamp (moved * 40.0, 0.0, 1.0) * 0.8;
    next = clamp (next, -1.0, 1.0);
    fragColor = vec4 (next * 0.5 + 0.5, here * 0.5 + 0.5, 0.0, 1.0);
}
