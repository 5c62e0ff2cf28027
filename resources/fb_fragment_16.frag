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
    vec2 centre = mix (vec2 (0.5), padNow(), 0.5);
    vec2 q = uv - centre;
    float grow = 1.018 + 0.01 * P (183);
    vec2 from = centre + rotation (0.004 + 0.02 * (mod_wheel - 0.5)) * q / grow;
    // Less a whole 8-bit step every frame, so the oldest rings go out rather than stay as a haze.
    vec3 trail = max (previous (from).rgb * 0.955 - 1.0 / 255.0, 0.0);
    vec2 p = q * vec2 (resolution.x / max (resolution.y, 1.0), 1.0);
    float r = length (p);
    float a = fract (atan (p.y, p.x) / TAU + 0.5);
    float value = P (int (floor (a * 186.0)));
    float ringWidth = 0.008 + 0.006 * level();
    float ring = smoothstep (ringWidth, ringWidth * 0.5, abs (r - 0.08 - value * 0.08 * (0.5 + level())));
    ring *= step (fract (time / 5.0), 0.4);
    vec3 tint = cosinePalette (value + pitchClass(), vec3 (0.55), vec3 (0.45), vec3 (1.0, 1.0, 1.0), vec3 (0.0, 0.33, 0.67));
    vec3 colour = max (trail, tint * ring * (0.35 + 0.9 * level()) * (0.7 + 0.5 * velocity));
    // A played note bursts from the centre and is carried outward with the rings.
    colour = max (colour, hsv (pitchClass(), 0.5, 1.0) * exp (-r * 22.0) * level() * (0.4 + velocity));
    fragColor = vec4 (clamp (colour, 0.0, 1.0), 1.0);
}
