#version 330 core
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uTexture;
uniform float show_crosshair;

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

vec4 feedback (vec2 uv) { return texture (uTexture, uv); }

// The pad's crosshair: two hairlines through the point and a ring around it.
vec3 crosshair (vec3 colour, vec3 ink)
{
    if (show_crosshair < 0.5)
        return colour;
    float w = max (resolution.y / 575.0, 1.0);
    vec2 p = vUv * resolution, c = previousMouse;
    float lines = max (1.0 - smoothstep (0.0, w, abs (p.x - c.x)), 1.0 - smoothstep (0.0, w, abs (p.y - c.y)));
    float ring = 1.0 - smoothstep (0.0, 1.5 * w, abs (length (p - c) - 11.0 * w));
    return mix (colour, ink, max (0.28 * lines, 0.85 * ring));
}

// A gentle vignette and a flash after a randomise.
vec3 finish (vec3 colour, float vignette)
{
    vec2 q = vUv - 0.5;
    colour *= 1.0 - vignette * dot (q, q) * 1.6;
    colour += random_effect * 0.35 * vec3 (1.0, 0.97, 0.9);
    return clamp (colour, 0.0, 1.0);
}

void main()
{
    vec3 colour = feedback (vUv).rgb;
    colour = 1.0 - exp (-colour * 2.0);
    fragColor = vec4 (finish (crosshair (colour, vec3 (0.7, 1.0, 0.6)), 1.0), 1.0);
}
