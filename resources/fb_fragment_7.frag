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

// The previous frame at uv, interpolated in full precision: the sampler's own
// filtering may round to 8 bits before the shader sees it, and a faint trail
// then reads back a little more than its neighbours hold.
vec3 exact (vec2 uv)
{
    ivec2 size = textureSize (textureBuffer, 0);
    vec2 p = uv * vec2 (size) - 0.5;
    vec2 f = fract (p);
    ivec2 i = ivec2 (floor (p));
    vec3 a = texelFetch (textureBuffer, clamp (i, ivec2 (0), size - 1), 0).rgb;
    vec3 b = texelFetch (textureBuffer, clamp (i + ivec2 (1, 0), ivec2 (0), size - 1), 0).rgb;
    vec3 c = texelFetch (textureBuffer, clamp (i + ivec2 (0, 1), ivec2 (0), size - 1), 0).rgb;
    vec3 d = texelFetch (textureBuffer, clamp (i + ivec2 (1, 1), ivec2 (0), size - 1), 0).rgb;
    return mix (mix (a, b, f.x), mix (c, d, f.x), f.y);
}

vec3 settle (vec3 target, vec2 from)
{
    vec2 offset = abs (from * vec2 (textureSize (textureBuffer, 0)) - gl_FragCoord.xy);
    float selfWeight = max (1.0 - offset.x, 0.0) * max (1.0 - offset.y, 0.0);
    if (selfWeight < 0.25)
        return target;
    vec3 held = floor (texelFetch (textureBuffer, ivec2 (gl_FragCoord.xy), 0).rgb * 255.0 + 0.5);
    vec3 aim = clamp (target, 0.0, 1.0) * 255.0;
    vec3 up = ceil (aim - 1e-3), down = floor (aim + 1e-3);
    return mix (mix (held, up, step (held + 1e-3, aim)), down, step (aim, held - 1e-3)) / 255.0;
}

void main()
{
    vec2 uv = vUv;
    float t = seconds();
    vec2 centre = mix (vec2 (0.5), padNow(), 0.35);
    vec2 q = uv - centre;
    float zoom = 1.006 + 0.008 * P (183) + 0.006 * level();
    float turn = (mod_wheel - 0.5) * 0.05 + 0.006;
    vec2 from = centre + rotation (turn) * q / zoom;
    // Less a whole 8-bit step every frame: a multiply alone rounds the last
    // faint copies back to themselves, and they would never leave.
    vec3 trail = max (exact (from) * (0.975 - 0.01 * feedback_b) - 1.0 / 255.0, 0.0);
    vec2 p = centred (uv) - centredPad();
    float r = length (p);
    float sides = 3.0 + floor (P (166) * 4.0);
    float a = atan (p.y, p.x) + t * 0.2;
    float shape = cos (floor (0.5 + a / TAU * sides) * TAU / sides - a) * r;
    float outline = smoothstep (0.006, 0.0, abs (shape - 0.05 - 0.03 * level()));
    outline *= step (fract (time / (6.0 + 6.0 * P (95))), 0.34);
    vec3 tint = hsv (0.72 + 0.2 * pitchClass() + 0.05 * sin (t), 0.7, 1.0);
    float veil = tex (uv * 0.8 + vec2 (0.0, t * 0.01)).b * 0.05;
    // The veil joins the shape under the max: added on top of the trail, it
    // would be summed along the whole way out, and 8-bit rounding with it.
    vec3 colour = max (trail, tint * max (outline * (0.4 + level() * (0.8 + velocity)), veil * lf_rms * 2.0));
    fragColor = vec4 (settle (colour, from), 1.0);
}
