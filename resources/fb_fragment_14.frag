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
    float t = seconds();
    // The wind is the pad's sideways motion, eased over a few frames and kept
    // in the alpha channel: frames between two pad updates see no motion, and
    // a wind taken from one frame alone throws the flames from side to side,
    // each throw leaving its copy in the smoke as a hard-edged block.
    float gust = clamp ((padNow().x - padBefore().x) * 40.0, -1.0, 1.0);
    float held = previous (vec2 (0.5)).a * 2.0 - 1.0;
    float eased = mix (held, gust, 0.25);
    eased = abs (eased - gust) < 4.0 / 255.0 ? gust : eased;
    float wind = eased + (padNow().x - 0.5) * 0.3;
    vec2 q = vec2 (uv.x - wind * uv.y * 0.4, uv.y);
    float rise = t * (0.2 + 0.3 * mod_wheel + 0.2 * P (183));
    float turbulence = fbm (vec2 (q.x * 1.6, q.y * 0.9 - rise)) + 0.5 * tex (vec2 (q.x * 3.0, q.y * 1.5 - rise * 1.7)).g;
    float height = 0.2 + 0.4 * level() * (0.6 + 0.6 * velocity) + 0.25 * exp (-pow ((uv.x - padNow().x) * 3.0, 2.0)) * padNow().y;
    float body = 1.0 - q.y / max (height, 0.05);
    float heat = clamp (body * 0.9 + (turbulence - 0.72) * 1.8, 0.0, 1.0);
    heat = heat * heat * (3.0 - 2.0 * heat) * (0.75 + 0.25 * pitchHeight());
    vec3 colour = vec3 (1.25 * heat, 1.05 * pow (heat, 2.2), 0.9 * pow (heat, 6.0))
                + vec3 (0.15, 0.3, 0.8) * pow (heat, 10.0) * pitchHeight();
    vec3 smoke = previous (uv - vec2 (wind * 0.002, 0.004)).rgb * 0.86;
    colour = max (colour, smoke * vec3 (0.9, 0.7, 0.65));
    colour += vec3 (0.03, 0.01, 0.01);
    fragColor = vec4 (clamp (colour, 0.0, 1.0), eased * 0.5 + 0.5);
}
