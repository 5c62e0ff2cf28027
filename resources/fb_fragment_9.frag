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
    float t = seconds() * (0.5 + mod_wheel + P (183));
    vec3 colour = mix (vec3 (0.01, 0.02, 0.06), vec3 (0.04, 0.08, 0.18), uv.y);
    for (int i = 0; i < 3; ++i)
    {
        float fi = float (i);
        float sway = fbm (vec2 (uv.x * 0.6 + fi * 0.37, t * 0.05 + fi)) - 0.5;
        float baseLine = 0.35 + 0.3 * padNow().y + sway * 0.5 + fi * 0.06;
        float above = uv.y - baseLine;
        float rays = tex (vec2 (uv.x * (1.0 + P (126)) + sway + fi * 0.21, t * 0.02)).b;
        float curtain = smoothstep (-0.02, 0.0, above) * exp (-max (above, 0.0) * (5.0 - 2.0 * level()));
        curtain *= 0.35 + 0.65 * rays;
        curtain *= exp (-pow ((uv.x - padNow().x) * 1.8, 2.0)) * 0.8 + 0.2;
        vec3 green = vec3 (0.2, 1.0, 0.55);
        vec3 rose = vec3 (0.95, 0.35, 0.7);
        vec3 tint = mix (green, rose, clamp (pitchClass() * 0.3 + max (above, 0.0) * 2.5 + fi * 0.1, 0.0, 1.0));
        colour += tint * curtain * (0.25 + 0.9 * level()) * (0.8 + 0.3 * velocity);
    }
    float star = pow (tex (uv * 2.0).g, 12.0) * step (0.5, uv.y);
    colour += star * 0.6;
    // The far hills: broad swells with a ragged crest under the curtains.
    float ridge = 0.1 + 0.14 * (tex (vec2 (uv.x * 0.8 + 0.13, 0.31)).r - 0.5) + 0.03 * (tex (vec2 (uv.x * 2.3, 0.57)).g - 0.5);
    float land = smoothstep (0.0, 1.5 / max (resolution.y, 1.0), ridge - uv.y);
    colour = mix (colour, vec3 (0.01, 0.015, 0.02), land);
    fragColor = vec4 (mix (colour, previous (uv).rgb, 0.5), 1.0);
}
