// Composition of a source colour S over the target's colour D by blend-mode number, all
// colours premultiplied by alpha, k the opacity. Modes 0 to 12 give k x (M, Sa), drawn
// afterwards with source-over blending (ONE, INV_SRC_ALPHA); the alpha modes 20 to 23
// give the final pixel and are drawn without blending. Unknown numbers act as 0.

// Y from one colour, Cb and Cr from the other, back to RGB.
vec3 lumaWithChroma(vec3 lumaSource, vec3 chromaSource)
{
    const float y = dot(lumaSource, vec3(0.299, 0.587, 0.114));
    const float cb = dot(chromaSource, vec3(-0.169, -0.331, 0.5));
    const float cr = dot(chromaSource, vec3(0.5, -0.419, -0.081));
    return vec3(y + 1.402 * cr, y - 0.344 * cb - 0.714 * cr, y + 1.772 * cb);
}

// a x V / Va: the colour V at its own straight value, with alpha a.
vec4 withAlpha(float a, vec4 v)
{
    return v.a > 0.0 ? vec4(v.rgb * (a / v.a), a) : vec4(0.0);
}

vec4 composeBlendMode(int mode, vec4 S, vec4 D, float k)
{
    const vec3 s = S.rgb;
    const vec3 d = D.rgb;
    const float sa = S.a;
    vec3 m;
    switch (mode) {
    case 1: m = s + d * sa; break;
    case 2: m = d * sa - s; break;
    case 3: m = d * s; break;
    case 4: m = s + d * (sa - s); break;
    case 5: m = mix(2.0 * (s + d * (sa - s)) - sa, 2.0 * d * s, lessThan(d, vec3(0.5))); break;
    case 6: m = max(s, sa * d); break;
    case 7: m = min(s, sa * d); break;
    case 8: m = lumaWithChroma(s, sa * d); break;
    case 9: m = lumaWithChroma(sa * d, s); break;
    case 10: m = min(vec3(sa), max(vec3(0.0), d * sa + s - sa)); break;
    case 11: m = min(vec3(sa), max(vec3(0.0), d * sa + 2.0 * s - sa)); break;
    case 12: m = abs(d * sa - s); break;
    case 20: return withAlpha(min(k * sa + D.a, 1.0), k * S + D);
    case 21: return withAlpha(min(k * sa + D.a, 1.0), k * S + D * (1.0 - k * sa));
    case 22: return withAlpha(max(D.a, k * sa), k * S + D);
    case 23: return withAlpha(max(D.a - k * sa, 0.0), D);
    default: return k * S;
    }
    return k * vec4(m, sa);
}
