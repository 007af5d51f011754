/*
 * Holds HLSL source text for the Direct3D drivers: textured quads and sprites, animated
 * backgrounds, and a compute program that builds mipmap levels. Shared pieces are macros that
 * expand to string literals, which the C++ compiler joins into one program per array, so each
 * piece must end where the next can begin. The graphics programs read the same constants, a
 * matrix, the output size and a time, and the animations are pure functions of that time with
 * nothing kept between frames. Entry points are found by name, so VSMain, PSMain, GSMain and the
 * others have to match what the code compiling the text asks for.
 */
#include "gfx/drivers/d3d_shaders.h"

// The member name is a parameter because the programs spell it in two ways and HLSL is
// case-sensitive: a body must use the spelling it passed here. Only the name may vary. By HLSL
// packing the matrix takes bytes 0 to 63, the size 64 to 71 and the time 72 to 75, and the CPU
// side has to fill the buffer in that layout.
#define UBO_BLOCK(size_name) \
   "struct UBO { float4x4 modelViewProj; float2 " size_name "; float time; }; uniform UBO global; "

// Writes out the same constant block by hand, so a change to UBO_BLOCK has to be repeated here.
// The texel is multiplied by the vertex colour: opaque white leaves the texture as it is, and a
// vertex alpha of 0.5 halves the texel's alpha.
const char d3d_shader_stock[] =
   "struct UBO { float4x4 modelViewProj; float2 Outputsize; float time; }; uniform UBO global; "
   "struct PSInput { float4 position : SV_POSITION; float2 texcoord : TEXCOORD0; float4 color : COLOR; }; "
   "PSInput VSMain(float4 position : POSITION, float2 texcoord : TEXCOORD0, float4 color : COLOR) { "
   "PSInput result; result.position = mul(global.modelViewProj, position); result.texcoord = texcoord; "
   "result.color = color; return result; } uniform sampler s0; uniform Texture2D <float4> t0; "
   "float4 PSMain(PSInput input) : SV_TARGET { return input.color * t0.Sample(s0, input.texcoord); };";

// The sprite's rectangle scaled about its centre, in clip space with a
// negative height (y grows downward on screen).
#define SPRITE_COMMON                                                                                       \
   UBO_BLOCK("Outputsize")                                                                                  \
   "struct VSInput { float4 position : POSITION; float4 texcoord : TEXCOORD0; float4 color0 : COLOR0; "     \
   "float4 color1 : COLOR1; float4 color2 : COLOR2; float4 color3 : COLOR3; float2 params : PARAMS; }; "    \
   "struct GSInput { float4 position : POSITION; float4 texcoord : TEXCOORD0; float4 color0 : COLOR0; "     \
   "float4 color1 : COLOR1; float4 color2 : COLOR2; float4 color3 : COLOR3; }; "                            \
   "struct PSInput { float4 position : SV_POSITION; float2 texcoord : TEXCOORD0; float4 color : COLOR; }; " \
   "GSInput VSMain(VSInput input) { GSInput output; output.position = input.position * 2.0; "               \
   "output.position.xy += output.position.zw * (1.0 - input.params.x) * 0.5; "                              \
   "output.position.zw *= input.params.x; output.position.w *= -1.0; "                                      \
   "output.position.x = output.position.x - 1.0; output.position.y = 1.0 - output.position.y; "             \
   "output.texcoord = input.texcoord; output.color0 = input.color0; output.color1 = input.color1; "         \
   "output.color2 = input.color2; output.color3 = input.color3; return output; } "

// Two pixel entry points share one vertex format. PSMain multiplies all four channels, while
// PSMainA8 takes its colour from the vertex and uses just the texture's alpha as coverage, so a
// vertex alpha of 0.5 over a texel alpha of 0.5 gives 0.25.
#define SPRITE_PIXEL                                                                                   \
   "uniform sampler s0; uniform Texture2D <float4> t0; "                                               \
   "float4 PSMain(PSInput input) : SV_TARGET { return input.color * t0.Sample(s0, input.texcoord); } " \
   "float4 PSMainA8(PSInput input) : SV_TARGET { "                                                     \
   "return float4(input.color.rgb, input.color.a * t0.Sample(s0, input.texcoord).a); };"

// Expands each point into a four-vertex strip: top right, top left, bottom right, bottom left,
// which is also the order of color0 to color3. Input rectangles are x, y, width, height as
// fractions of the output. For (0.25, 0.25, 0.5, 0.5) at scale 1 the vertex stage gives origin
// (-0.5, 0.5) and size (1, -1), so the opposite corner is (0.5, -0.5). At scale 0.5 the corners
// become (-0.25, 0.25) and (0.25, -0.25), with the centre unmoved.
const char d3d_shader_sprite[] =
   SPRITE_COMMON "[maxvertexcount(4)] void GSMain(point GSInput input[1], inout TriangleStream<PSInput> triStream) { "
                 "PSInput output; output.position.zw = float2(0.0, 1.0); "
                 "output.position.xy = input[0].position.xy + input[0].position.zw * float2(1.0, 0.0); "
                 "output.texcoord = input[0].texcoord.xy + input[0].texcoord.zw * float2(1.0, 0.0); "
                 "output.color = input[0].color0; triStream.Append(output); "
                 "output.position.xy = input[0].position.xy + input[0].position.zw * float2(0.0, 0.0); "
                 "output.texcoord = input[0].texcoord.xy + input[0].texcoord.zw * float2(0.0, 0.0); "
                 "output.color = input[0].color1; triStream.Append(output); "
                 "output.position.xy = input[0].position.xy + input[0].position.zw * float2(1.0, 1.0); "
                 "output.texcoord = input[0].texcoord.xy + input[0].texcoord.zw * float2(1.0, 1.0); "
                 "output.color = input[0].color2; triStream.Append(output); "
                 "output.position.xy = input[0].position.xy + input[0].position.zw * float2(0.0, 1.0); "
                 "output.texcoord = input[0].texcoord.xy + input[0].texcoord.zw * float2(0.0, 1.0); "
                 "output.color = input[0].color3; triStream.Append(output); } " SPRITE_PIXEL;

// Vertex 0 to 3 of an instance are the geometry stage's corners (1, 0),
// (0, 0), (1, 1), (0, 1) in that order, with their corner colours (picked
// by weights that are 1 for one corner and 0 for the others: simple
// compilers have no ternary operator).
const char d3d_shader_sprite_quad[] = SPRITE_COMMON
   "PSInput VSMainQuad(VSInput input, uint id : SV_VertexID) { float4 p = input.position * 2.0; "
   "p.xy += p.zw * (1.0 - input.params.x) * 0.5; p.zw *= input.params.x; p.w *= -1.0; "
   "p.x = p.x - 1.0; p.y = 1.0 - p.y; "
   "float2 corner = float2(1.0 - (float)(id & 1), (float)(id >> 1)); PSInput output; "
   "output.position = float4(p.xy + p.zw * corner, 0.0, 1.0); "
   "output.texcoord = input.texcoord.xy + input.texcoord.zw * corner; "
   "output.color = input.color0 * (corner.x * (1.0 - corner.y)) + input.color1 * ((1.0 - corner.x) * (1.0 - corner.y)) "
   "+ input.color2 * (corner.x * corner.y) + input.color3 * ((1.0 - corner.x) * corner.y); "
   "return output; } " SPRITE_PIXEL;

// Value noise between 0 and 1: the eight lattice points around x are hashed and blended along x,
// then y, then z. A step along an axis adds 1, 57 or 113 to the hash input, which is where 58, 170
// and 171 come from; change one weight and the sums must follow, or neighbouring cells no longer
// agree on their shared corners and seams appear. The cubic fade (0.25 becomes 0.15625) flattens
// the slope at cell borders.
#define RIBBON_NOISE                                                                                   \
   "float iqhash(float n) { return frac(sin(n) * 43758.5453); } "                                      \
   "float noise(float3 x) { float3 p = floor(x); float3 f = frac(x); f = f * f * (3.0 - 2.0 * f); "    \
   "float n = p.x + p.y * 57.0 + 113.0 * p.z; "                                                        \
   "return lerp(lerp(lerp(iqhash(n), iqhash(n + 1.0), f.x), lerp(iqhash(n + 57.0), iqhash(n + 58.0), " \
   "f.x), f.y), lerp(lerp(iqhash(n + 113.0), iqhash(n + 114.0), f.x), lerp(iqhash(n + 170.0), "        \
   "iqhash(n + 171.0), f.x), f.y), f.z); } "

// The vertex stage bends a flat grid into waves and writes clip space directly, without the
// matrix. It also passes the bent 3D position on, because the pixel stage gets the surface normal
// from that position's screen derivatives and so needs no normals in the vertex data. Brightness
// grows with tilt: a normal of z 1 gives c 0 and black, z 0 gives c 1 and (1 - cos 1) / 13, about
// 0.035.
const char d3d_shader_ribbon[] = UBO_BLOCK("Outputsize") RIBBON_NOISE
   "float xmb_noise2(float3 x) { return cos(x.z * 4.0) * cos(x.z + global.time / 10.0 + x.x); } "
   "struct PSInput { float4 position : SV_POSITION; float3 vEC : TEXCOORD; }; "
   "PSInput VSMain(float2 position : POSITION) { float3 v = float3(position.x, 0.0, 1.0 - position.y); "
   "float3 w = v; float3 q = v; v.y = xmb_noise2(w) / 8.0; q.x = (q.x - global.time / 5.0) / 4.0; "
   "q.z -= global.time / 10.0; q.y -= global.time / 100.0; v.z -= noise(q * 7.0) / 15.0; "
   "v.y -= (noise(q * 7.0) / 15.0 + cos(v.x * 2.0 - global.time / 2.0) / 5.0 - 0.3); v.y = -v.y; "
   "PSInput output; output.position = float4(v.x, v.y, 0.0, 1.0); output.vEC = v; return output; } "
   "float4 PSMain(PSInput input) : SV_TARGET { "
   "float3 normal = normalize(cross(ddx(input.vEC), ddy(input.vEC))); "
   "float c = 1.0 - dot(normal, float3(0.0, 0.0, 1.0)); c = (1.0 - cos(c * c)) / 13.0; "
   "return float4(c, c, c, 1.0); };";

// A cheaper ribbon with one constant grey, so no normal has to be worked out and only the position
// is passed on. The height is a cosine of at most 0.1 either way plus noise of up to 0.25; after
// the sign flip it lies between -0.35 and 0.1.
const char d3d_shader_ribbon_simple[] = UBO_BLOCK("Outputsize") RIBBON_NOISE
   "struct PSInput { float4 position : SV_POSITION; }; "
   "PSInput VSMain(float2 position : POSITION) { float3 v = float3(position.x, 0.0, position.y); "
   "float3 w = v; w.x += global.time / 2.0; w.z = v.z * 3.0; "
   "v.y = cos((v.x + v.z / 3.0 + global.time) * 2.0) / 10.0 + noise(w) / 4.0; v.y = -v.y; "
   "PSInput output; output.position = float4(v.x, v.y, 0.0, 1.0); return output; } "
   "float4 PSMain(PSInput input) : SV_TARGET { return float4(0.05, 0.05, 0.05, 1.0); };";

// Common start of the snow, bokeh and snowflake programs. Their pixel stages work from
// SV_POSITION, which holds pixel coordinates there, and divide it by the output size instead of
// using the texture coordinates. rand is a plain hash: equal input gives equal output, which keeps
// a flake's random properties steady from frame to frame.
#define POSITION_TEXCOORD_VS                                                                              \
   UBO_BLOCK("OutputSize")                                                                                \
   "struct PSInput { float4 position : SV_POSITION; float2 texcoord : TEXCOORD0; }; "                     \
   "PSInput VSMain(float4 position : POSITION, float2 texcoord : TEXCOORD0) { PSInput output; "           \
   "output.position = mul(global.modelViewProj, position); output.texcoord = texcoord; return output; } " \
   "float rand(float2 co) { return frac(sin(dot(co.xy, float2(12.9898, 78.233))) * 43758.5453); } "

// Both snow programs measure the pixel by the output width alone, so the
// flakes keep their shape on wide windows.
#define SNOW(base_scale, density, speed)                                                                      \
   "static const float baseScale = " base_scale "; static const float density = " density "; "                \
   "static const float speed = " speed "; " POSITION_TEXCOORD_VS "float dist_func(float2 distv) { "           \
   "return cos(clamp(length(distv) * (40.0 / baseScale), 0.0, 1.0) * (3.14159265358 * 0.5)) * 0.5; } "        \
   "float random_dots(float2 co) { float part = 1.0 / 20.0; float2 cd = floor(co / part); "                   \
   "float p = rand(cd); if (p > 0.005 * (density * 40.0)) return 0.0; "                                       \
   "float2 dpos = (float2(frac(p * 2.0), p) + float2(2.0, 2.0)) * 0.25; "                                     \
   "return dist_func(frac(co / part) - dpos); } "                                                             \
   "float snow(float2 pos, float time, float scale) { "                                                       \
   "pos.x += cos(pos.y * 1.2 + time * 3.14159 * 2.0 + 1.0 / scale) / (8.0 / scale) * 4.0; "                   \
   "pos += time * scale * float2(-0.5, 1.0) * 4.0; return random_dots(pos / scale) * (scale * 0.5 + 0.5); } " \
   "float4 PSMain(PSInput input) : SV_TARGET { float tim = global.time * 0.4 * speed; "                       \
   "float2 pos = input.position.xy / global.OutputSize.xx; pos.y = 1.0 - pos.y; float a = 0.0; "              \
   "a += snow(pos, tim, 1.0); a += snow(pos, tim, 0.7); a += snow(pos, tim, 0.6); "                           \
   "a += snow(pos, tim, 0.5); a += snow(pos, tim, 0.4); a += snow(pos, tim, 0.3); "                           \
   "a += snow(pos, tim, 0.25); a += snow(pos, tim, 0.125); a = a * min(pos.y * 4.0, 1.0); "                   \
   "return float4(1.0, 1.0, 1.0, a); };"

// A grid cell holds a dot if its random value is at most 0.2 times the density, here 0.1, so about
// one cell in ten. The dot's radius is baseScale / 40 of a cell, here 0.03125. Eight layers are
// summed, and those of smaller scale have smaller, slower and fainter dots, which gives depth.
const char d3d_shader_snow_simple[] = SNOW("1.25", "0.5", "0.15");
// Larger, denser and faster: a radius of 0.0875 of a cell, a threshold of 0.14 and a time factor
// of 0.1 instead of 0.06. Dot centres lie between 0.5 and 0.75 of a cell, so a baseScale above 10,
// a radius over 0.25, could get dots cut off at cell borders.
const char d3d_shader_snow[] = SNOW("3.5", "0.7", "0.25");

// Eight soft discs whose phase, size and column come from sines of the loop index, so they stay
// the same in every frame. A disc of radius 0.3 moves from -1.3 to 1.3, top to bottom, and is thus
// fully outside the picture when frac wraps and sends it back. Larger discs move faster, up to
// five times the speed of the smallest. The output alpha is fixed at 0.5.
const char d3d_shader_bokeh[] =
   POSITION_TEXCOORD_VS "float4 PSMain(PSInput input) : SV_TARGET { float speed = global.time * 4.0; "
                        "float2 uv = -1.0 + 2.0 * input.position.xy / global.OutputSize; "
                        "uv.x *= global.OutputSize.x / global.OutputSize.y; float3 color = float3(0.0, 0.0, 0.0); "
                        "for (int i = 0; i < 8; i++) { float fi = float(i); "
                        "float pha = sin(fi * 546.13 + 1.0) * 0.5 + 0.5; "
                        "float siz = pow(sin(fi * 651.74 + 5.0) * 0.5 + 0.5, 4.0); "
                        "float pox = sin(fi * 321.55 + 4.1) * global.OutputSize.x / global.OutputSize.y; "
                        "float rad = 0.1 + 0.5 * siz + sin(pha + siz) / 4.0; "
                        "float2 pos = float2(pox + sin(speed / 15.0 + pha + siz), "
                        "-1.0 - rad + (2.0 + 2.0 * rad) * frac(pha + 0.3 * (speed / 7.0) * (0.2 + 0.8 * siz))); "
                        "float dis = length(uv - pos); if (dis < rad) { "
                        "float3 col = lerp(float3(0.194 * sin(speed / 6.0) + 0.3, 0.2, 0.3 * pha), "
                        "float3(1.1 * sin(speed / 9.0) + 0.3, 0.2 * pha, 0.4), 0.5 + 0.5 * sin(fi)); "
                        "color += col.zyx * (1.0 - smoothstep(rad * 0.15, rad, dis)); } } "
                        "color *= sqrt(1.5 - 0.5 * length(uv)); return float4(color.r, color.g, color.b, 0.5); };";

// Fourteen flakes, each with its own size z and time offset o. Height runs from 1 to -1 while t
// advances by 2, and floor(t / 2) steps at the very moment of the wrap, so a flake picks a new
// column only when it starts again at the top. With z 0.5 a fall takes 2 / 0.75, about 2.67 time
// units. In flake, dist is a squared distance: z 1 gives an outer radius of 0.05. atan can't tell
// opposite directions apart, but sin(a * 8.0) is equal for both, so the eight arms come out whole.
const char d3d_shader_snowflake[] = POSITION_TEXCOORD_VS
   "float rand_float(float x) { return rand(float2(x, 1.0)); } "
   "float flake(float3 pos, float2 uv, float o, float atime) { float2 d = pos.xy - uv; "
   "float a = atan(d.y / d.x) + sin(atime + o) * 10.0; float dist = d.x * d.x + d.y * d.y; "
   "if (dist < pos.z / 400.0) { float c = sin(a * 8.0) < 0.0 ? 1.0 : 0.0; "
   "if (dist < pos.z / 800.0) c += 1.0; return c * pos.z; } return 0.0; } "
   "float col(float2 c) { float atime = (global.time + 1.0) / 4.0; float color = 0.0; "
   "for (int i = 1; i < 15; i++) { float fi = float(i); float o = rand_float(fi / 3.0) * 15.0; "
   "float z = rand_float(fi + 13.0); float t = global.time * (z + 1.0) / 2.0 + o; "
   "float x = 1.8 - 3.6 * (rand_float(floor(t / 2.0)) + sin(global.time * o / 1000.0) / 10.0); "
   "float y = 1.0 - fmod(t, 2.0); color += flake(float3(x, y, z), c, o, atime); } return color; } "
   "float4 PSMain(PSInput input) : SV_TARGET { float2 uv = input.position.xy / global.OutputSize; "
   "uv = uv * 2.0 - 1.0; float2 p = uv; p.x *= global.OutputSize.x / global.OutputSize.y; p.y = -p.y; "
   "float c = col(p); return float4(c, c, c, c); };";

// One thread a texel of the level written: a 4x4 weighted sum of the
// source level's alpha-premultiplied samples, divided back by its alpha. A
// block without any alpha gives transparent black, not 0 / 0.
const char d3d_shader_mipmap[] =
   "Texture2D<float4> t0; RWTexture2D<float4> u0; sampler s0; "
   "cbuffer CBr { uint src_level; float2 texel_size; } "
   "static float w[4] = {0.090845, 0.409155, 0.409155, 0.090845}; "
   "[numthreads(8, 8, 1)] void CSMain(uint3 DTid : SV_DispatchThreadID) { int i; int j; float4 c = 0.0f; "
   "for (i = 0; i < 4; i++) for (j = 0; j < 4; j++) { "
   "float4 c0 = t0.SampleLevel(s0, texel_size * (DTid.xy + 0.5f * float2(i - 0.5f, j - 0.5f)), src_level); "
   "c0.rgb *= c0.a; c += w[i] * w[j] * c0; } "
   "if (c.a > 0.0f) c.rgb /= c.a; else c = 0.0f; u0[DTid.xy] = c; return; }";
