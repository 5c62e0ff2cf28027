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
    float t = seconds() * (0.35 + P (183));
    vec2 p = centred (uv);
    vec2 core = centredPad();
    vec2 q = rotation (mod_wheel * 1.2 + t * 0.02) * (p - core);
    float warp = tex (q * 0.35 + vec2 (t * 0.006, 0.0)).r;
    float cloud = 0.65 * tex (q * 0.45 + warp * (0.25 + 0.3 * P (126)) + vec2 (0.0, t * 0.005)).r
                + 0.35 * tex (q * 0.9 - warp * 0.2 + 0.37).r;
    float d = length (p - core);
    float glow = exp (-d * (3.4 - 1.8 * level())) * (0.3 + 0.9 * level());
    vec3 deep = vec3 (0.03, 0.04, 0.11);
    vec3 violet = mix (hsv (0.72 + 0.15 * pitchClass(), 0.7, 0.85), hsv (0.55 + 0.1 * pitchClass(), 0.75, 0.8), warp);
    vec3 colour = deep + violet * smoothstep (0.3, 0.8, cloud) * (0.45 + glow);
    colour += vec3 (1.0, 0.85, 0.7) * glow * glow * 0.7;
    float star = tex (uv * 1.5 + vec2 (0.0, t * 0.002)).b;
    float twinkle = 0.55 + 0.45 * sin (time * 0.11 + star * 40.0 + hf_rms * 6.0);
    colour += vec3 (0.85, 0.9, 1.0) * pow (star, 3.0) * twinkle * (0.7 + velocity);
    vec3 before = previous (uv).rgb;
    fragColor = vec4 (mix (colour, before, 0.55), 1.0);
}
