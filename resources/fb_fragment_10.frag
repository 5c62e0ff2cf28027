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

vec2 hash2 (vec2 p)
{
    p = vec2 (dot (p, vec2 (127.1, 311.7)), dot (p, vec2 (269.5, 183.3)));
    return fract (sin (p) * 43758.5453);
}

// Distances to the nearest and second-nearest crystal seed, and the nearest one's id.
vec3 facets (vec2 x, float t)
{
    vec2 n = floor (x), f = fract (x);
    float f1 = 8.0, f2 = 8.0, id = 0.0;
    // Two cells around: the second-nearest seed can lie beyond the first ring.
    for (int j = -2; j <= 2; ++j)
        for (int i = -2; i <= 2; ++i)
        {
            vec2 g = vec2 (float (i), float (j));
            vec2 o = hash2 (n + g);
            vec2 r = g + 0.5 + 0.4 * sin (t * 0.25 + TAU * o) - f;
            float d = dot (r, r);
            if (d < f1) { f2 = f1; f1 = d; id = o.x; }
            else if (d < f2) { f2 = d; }
        }
    return vec3 (sqrt (f1), sqrt (f2), id);
}

void main()
{
    vec2 uv = vUv;
    float t = seconds();
    float grain = 4.0 + 6.0 * padNow().x + 3.0 * P (126);
    vec2 q = rotation (padNow().y * 1.2 - 0.6) * centred (uv) * grain;
    vec3 v = facets (q, t);
    float edge = 1.0 - smoothstep (0.0, 0.03 + 0.06 * mod_wheel, v.y - v.x);
    float lit = step (fract (v.z * 7.0 + pitchClass()), 0.28);
    float face = (0.55 + 0.45 * fract (v.z * 13.7)) * (1.0 - 0.35 * v.x);
    vec3 slate = mix (vec3 (0.05, 0.06, 0.08), vec3 (0.15, 0.17, 0.21), v.z) * (0.7 + 0.5 * face);
    vec3 cyan = mix (vec3 (0.1, 0.8, 1.0), vec3 (0.7, 1.0, 0.95), hf_rms);
    vec3 colour = slate + cyan * edge * (0.12 + 1.3 * level() * (0.6 + 0.4 * velocity));
    colour += cyan * lit * (1.0 - v.x) * level() * (0.25 + 0.5 * velocity) * face;
    fragColor = vec4 (mix (colour, previous (uv).rgb, 0.45), 1.0);
}
