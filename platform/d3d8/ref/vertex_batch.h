// Vertex processing kLanes vertices at a time, one per lane, for one register width.
// vertex_processing.cpp includes this once per width, inside a namespace that defines
// Lanes, kLanes, the lane operations (Splat, Add, Mul, CmpGt, ...) and the loads and
// stores between lanes and vertices; the shared per-vertex helpers (ReadFloat, s_bytes,
// TexCoords, UnlitColors, SourceOf) come before it. No include guard: that is the point.
//
// Every lane runs exactly the float operations of the one-vertex formulas, in the same
// order (SSE and AVX arithmetic round as the scalar instructions do, and nothing here is
// contracted into fused multiply-adds), and per-vertex branches become lane masks, so each
// vertex comes out bit for bit as if it were processed alone, whatever the width.

struct Vec3 {
    Lanes c[3];
};

struct Rgba {
    Lanes c[4];
};

// Flips only the sign bit, so 0 becomes -0 as in scalar negation; subtracting from zero would give
// +0.
inline Lanes Negate(Lanes a) { return Xor(a, Splat(-0.f)); }
// Both values are already computed and the mask merely picks bits, so each mask lane must be all
// ones or all zeros. A division by zero in the lane not picked leaves no trace.
inline Lanes Select(Lanes mask, Lanes a, Lanes b) { return Or(And(mask, a), AndNot(mask, b)); }
// Clamp01: v > 0 ? min(v, 1) : 0, NaN to 0; min keeps v exactly when v < 1.
inline Lanes Clamp01(Lanes v) { return And(CmpGt(v, Zero()), Min(v, Splat(1.f))); }
inline Lanes Dot(const Vec3& a, const Vec3& b) { return Add(Add(Mul(a.c[0], b.c[0]), Mul(a.c[1], b.c[1])), Mul(a.c[2], b.c[2])); }

inline Vec3 SplatVec(const float v[3]) { return {{Splat(v[0]), Splat(v[1]), Splat(v[2])}}; }

inline void NormalizeLanes(Vec3& v)
{
    const Lanes len = Sqrt(Dot(v, v));
    // A zero vector has an infinite inverse length; Select then keeps the vector unchanged instead
    // of storing 0 * inf, which is NaN.
    const Lanes nonZero = CmpGt(len, Zero());
    const Lanes inv = Div(Splat(1.f), len);
    for (Lanes& c : v.c) c = Select(nonZero, Mul(c, inv), c);
}

// The per-draw constants of the matrices, one register per element.
struct MatrixLanes {
    Lanes m[4][4];
    explicit MatrixLanes(const float (&src)[4][4])
    {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) m[r][c] = Splat(src[r][c]);
    }
    explicit MatrixLanes(const float (&src)[3][3])
    {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) m[r][c] = r < 3 && c < 3 ? Splat(src[r][c]) : Zero();
    }
    // x*m0c + y*m1c + z*m2c (+ m3c for points), left to right.
    Lanes Point(const Vec3& p, int c) const
    {
        return Add(Add(Add(Mul(p.c[0], m[0][c]), Mul(p.c[1], m[1][c])), Mul(p.c[2], m[2][c])), m[3][c]);
    }
    Lanes Direction(const Vec3& p, int c) const
    {
        return Add(Add(Mul(p.c[0], m[0][c]), Mul(p.c[1], m[1][c])), Mul(p.c[2], m[2][c]));
    }
};

// The vertices of one batch; lanes past the end repeat the last vertex and are not stored.
struct Batch {
    // Every lane needs a readable pointer, since the loads read all kLanes of them; count says how
    // many results to keep.
    const uint8_t* v[kLanes];
    int count;
};

inline Vec3 LoadVec3(const Batch& b, int offset)
{
    Vec3 r;
    for (int c = 0; c < 3; ++c) r.c[c] = Gather(b.v, offset + 4 * c);
    return r;
}

inline Rgba LoadColor(const Batch& b, int offset)
{
    DWORD d[kLanes];
    for (int k = 0; k < kLanes; ++k) d[k] = ReadDword(b.v[k] + offset);
    Rgba r;
    // Picks red, green, blue and alpha out of a D3DCOLOR. 0x80FF4020 gives red 255/255, green
    // 64/255, blue 32/255 and alpha 128/255.
    const int shifts[4] = {16, 8, 0, 24};
    for (int c = 0; c < 4; ++c) r.c[c] = FromTable(s_bytes.unit, d, shifts[c]);
    return r;
}

// The bit b where mask is set, 0 elsewhere.
inline Lanes BitWhere(Lanes mask, uint32_t b) { return And(mask, Bits(b)); }

// Tests all planes at once and ORs one bit per violated plane into the lane, comparing against
// multiples of w so that no division is needed. With w = 2 and guardX = 4, x = -9 is below both -2
// and -8 and gets kClipLeft and kGuardLeft, while x = -3 gets only kClipLeft.
inline Lanes ClipCodes(const Lanes p[4], Lanes guardX, Lanes negGuardX, Lanes guardY, Lanes negGuardY)
{
    const Lanes x = p[0], y = p[1], z = p[2], w = p[3];
    const Lanes zero = Zero(), negW = Negate(w);
    Lanes code = Or(BitWhere(CmpLt(x, negW), kClipLeft), BitWhere(CmpGt(x, w), kClipRight));
    code = Or(code, Or(BitWhere(CmpLt(y, negW), kClipBottom), BitWhere(CmpGt(y, w), kClipTop)));
    code = Or(code, Or(BitWhere(CmpLt(z, zero), kClipNear), BitWhere(CmpGt(z, w), kClipFar)));
    code = Or(code, Or(BitWhere(CmpLt(x, Mul(negGuardX, w)), kGuardLeft), BitWhere(CmpGt(x, Mul(guardX, w)), kGuardRight)));
    code = Or(code, Or(BitWhere(CmpLt(y, Mul(negGuardY, w)), kGuardBottom), BitWhere(CmpGt(y, Mul(guardY, w)), kGuardTop)));
    const Lanes finiteMask = FiniteMask(p);
    // Comparisons with NaN are false, so a NaN coordinate can pass the plane tests and needs this
    // bit of its own.
    code = Or(code, AndNot(finiteMask, Bits(kNonFinite)));
    // A finite vertex with w <= 0 has no usable projection. The point (0, 0, 0, 0) passes every
    // plane test above, and only this line marks it.
    code = Or(code, BitWhere(AndNot(CmpGt(w, zero), finiteMask), kClipNear));
    return code;
}

// powf on the lanes selected by mask; the others keep `base`.
inline Lanes PowLanes(Lanes base, float exponent, Lanes mask)
{
    const int bits = MaskOf(mask);
    if (!bits) return base;
    // Store and Load need an aligned address, and 32 bytes suits both register widths.
    alignas(32) float v[kLanes];
    Store(v, base);
    for (int k = 0; k < kLanes; ++k)
        if (bits & (1 << k)) v[k] = std::pow(v[k], exponent);
    return Load(v);
}

inline Rgba MaterialLanes(ColorSource source, const D3DCOLORVALUE& material, const Rgba& vertexDiffuse,
                          const Rgba& vertexSpecular)
{
    if (source == ColorSource::kDiffuse) return vertexDiffuse;
    if (source == ColorSource::kSpecular) return vertexSpecular;
    return {{Splat(material.r), Splat(material.g), Splat(material.b), Splat(material.a)}};
}

struct LitLanes {
    Rgba diffuse;
    Vec3 specular;
};

// A light's constants, each in every lane, made once per call rather than once per batch.
struct LightLanes {
    Vec3 toLight;  // directional lights: towards the light
    Vec3 position, direction;
    Lanes range, att0, att1, att2;
    Vec3 ambient, diffuse, specular;
    Lanes cosTheta, cosPhi, cosSpan;

    void Set(const ViewLight& l)
    {
        for (int c = 0; c < 3; ++c) {
            toLight.c[c] = Splat(-l.direction[c]);
            position.c[c] = Splat(l.position[c]);
            direction.c[c] = Splat(l.direction[c]);
            ambient.c[c] = Splat(l.ambient[c]);
            diffuse.c[c] = Splat(l.diffuse[c]);
            specular.c[c] = Splat(l.specular[c]);
        }
        range = Splat(l.range);
        att0 = Splat(l.att0);
        att1 = Splat(l.att1);
        att2 = Splat(l.att2);
        cosTheta = Splat(l.cosHalfTheta);
        cosPhi = Splat(l.cosHalfPhi);
        // Divisor of the spot falloff. If both cone angles are equal it is 0, but a rho that is a
        // number is then either inner or outer, so Light's Select drops the quotient.
        cosSpan = Splat(l.cosHalfTheta - l.cosHalfPhi);
    }
};

class BatchProcessor {
public:
    explicit BatchProcessor(const VertexProgram& prog)
        : m_prog(prog), m_wvp(prog.wvp), m_wv(prog.wv), m_normal(prog.normalMatrix),
          m_guardX(Splat(prog.guardX)), m_negGuardX(Splat(-prog.guardX)), m_guardY(Splat(prog.guardY)),
          m_negGuardY(Splat(-prog.guardY)), m_diffuseSource(SourceOf(prog.diffuseSource, prog.layout)),
          m_ambientSource(SourceOf(prog.ambientSource, prog.layout)),
          m_specularSource(SourceOf(prog.specularSource, prog.layout)),
          m_emissiveSource(SourceOf(prog.emissiveSource, prog.layout)), m_tex(PlanTexFetch(prog))
    {
        // Without lighting m_lights stays unset, and with it only the first lightCount entries are
        // set; Light reads no others.
        if (prog.lighting)
            for (int i = 0; i < prog.lightCount; ++i) m_lights[i].Set(prog.lights[i]);
    }

    void Run(const Batch& b, ClipVertex* out, ScreenVertex* screen) const;

private:
    LitLanes Light(const Vec3& pos, Vec3 n, const Rgba& vertexDiffuse, const Rgba& vertexSpecular) const;

    // Held by reference, so the program must outlive the processor and must not change under it,
    // as the members below are derived from it.
    const VertexProgram& m_prog;
    MatrixLanes m_wvp, m_wv, m_normal;
    Lanes m_guardX, m_negGuardX, m_guardY, m_negGuardY;
    ColorSource m_diffuseSource, m_ambientSource, m_specularSource, m_emissiveSource;
    TexFetch m_tex;
    LightLanes m_lights[kMaxLights];
};

// Sums the light reaching each vertex in view space, then applies the material once after the
// loop. A light that misses some lanes is masked out of their sums, and one out of range of all
// lanes is skipped.
inline LitLanes BatchProcessor::Light(const Vec3& pos, Vec3 n, const Rgba& vd, const Rgba& vs) const
{
    const VertexProgram& prog = m_prog;
    const Lanes zero = Zero(), one = Splat(1.f);
    if (prog.normalize) NormalizeLanes(n);
    Vec3 ambient = SplatVec(prog.globalAmbient);
    Vec3 diffuse = {{zero, zero, zero}};
    Vec3 specular = {{zero, zero, zero}};
    // View space looks along +z, so -z is the fixed direction to a distant eye. A local viewer
    // replaces it with the direction from the vertex to the origin, where the eye sits.
    Vec3 toEye = {{zero, zero, Splat(-1.f)}};
    if (prog.localViewer && prog.specularEnable) {
        for (int c = 0; c < 3; ++c) toEye.c[c] = Negate(pos.c[c]);
        NormalizeLanes(toEye);
    }

    for (int i = 0; i < prog.lightCount; ++i) {
        const ViewLight& light = prog.lights[i];
        const LightLanes& k = m_lights[i];
        Vec3 l;
        Lanes atten = one;
        Lanes active = AllOnes();
        if (light.type == D3DLIGHT_DIRECTIONAL) {
            l = k.toLight;
        } else {
            for (int c = 0; c < 3; ++c) l.c[c] = Sub(k.position.c[c], pos.c[c]);
            const Lanes dist = Sqrt(Dot(l, l));
            // Not-greater instead of less-or-equal: a NaN distance stays active, as it would after
            // a scalar test dist > range that skips the light.
            active = CmpNgt(dist, k.range);
            if (!MaskOf(active)) continue;
            const Lanes denom = Add(Add(k.att0, Mul(k.att1, dist)), Mul(Mul(k.att2, dist), dist));
            // A denominator that is not positive gives no attenuation. With factors 1, 0.5 and 0
            // at distance 2 it is 1 + 1 + 0 = 2, so atten is 0.5.
            atten = Select(CmpGt(denom, zero), Div(one, denom), one);
            // A vertex exactly at the light keeps the zero vector, so its dot product with a
            // finite normal is 0 and it gets only ambient light.
            const Lanes away = CmpGt(dist, zero);
            const Lanes inv = Div(one, dist);
            for (Lanes& c : l.c) c = Select(away, Mul(c, inv), c);
            if (light.type == D3DLIGHT_SPOT) {
                // l points at the light, so the sign flip yields the cosine between the spot's
                // axis and the ray to the vertex.
                const Lanes rho = Negate(Dot(l, k.direction));
                const Lanes inner = CmpGt(rho, k.cosTheta), outer = CmpLe(rho, k.cosPhi);
                // Falls from 1 at the inner cone to 0 at the outer one. With cosTheta 0.9, cosPhi
                // 0.5 and rho 0.7 it is 0.2 / 0.4 = 0.5, and a falloff of 2 makes that 0.25.
                Lanes t = Div(Sub(rho, k.cosPhi), k.cosSpan);
                // Only active lanes between the two cones need powf; in the others t does not
                // reach the result.
                if (light.falloff != 1.f) t = PowLanes(t, light.falloff, AndNot(Or(inner, outer), active));
                atten = Mul(atten, Select(inner, one, Select(outer, zero, t)));
            }
        }
        // Ambient light is added before the facing test, so it also reaches surfaces turned away
        // from the light.
        for (int c = 0; c < 3; ++c)
            ambient.c[c] = Select(active, Add(ambient.c[c], Mul(atten, k.ambient.c[c])), ambient.c[c]);
        const Lanes nl = Dot(n, l);
        // Not-less-or-equal counts a NaN as lit; Clamp01 turns such a sum into 0 in the end.
        const Lanes lit = And(active, CmpNle(nl, zero));
        if (!MaskOf(lit)) continue;
        const Lanes an = Mul(atten, nl);
        for (int c = 0; c < 3; ++c) diffuse.c[c] = Select(lit, Add(diffuse.c[c], Mul(an, k.diffuse.c[c])), diffuse.c[c]);
        if (prog.specularEnable) {
            Vec3 h;
            for (int c = 0; c < 3; ++c) h.c[c] = Add(l.c[c], toEye.c[c]);
            NormalizeLanes(h);
            const Lanes nh = Dot(n, h);
            const Lanes shiny = And(lit, CmpGt(nh, zero));
            if (MaskOf(shiny)) {
                const Lanes s = Mul(atten, PowLanes(nh, prog.material.Power, shiny));
                for (int c = 0; c < 3; ++c)
                    specular.c[c] = Select(shiny, Add(specular.c[c], Mul(s, k.specular.c[c])), specular.c[c]);
            }
        }
    }

    const Rgba md = MaterialLanes(m_diffuseSource, prog.material.Diffuse, vd, vs);
    const Rgba ma = MaterialLanes(m_ambientSource, prog.material.Ambient, vd, vs);
    const Rgba ms = MaterialLanes(m_specularSource, prog.material.Specular, vd, vs);
    const Rgba me = MaterialLanes(m_emissiveSource, prog.material.Emissive, vd, vs);
    LitLanes r;
    for (int c = 0; c < 3; ++c) {
        r.diffuse.c[c] = Clamp01(Add(Add(me.c[c], Mul(ma.c[c], ambient.c[c])), Mul(md.c[c], diffuse.c[c])));
        r.specular.c[c] = Clamp01(Mul(ms.c[c], specular.c[c]));
    }
    // Alpha comes from the diffuse source alone; no light adds to it.
    r.diffuse.c[3] = Clamp01(md.c[3]);
    return r;
}

inline void BatchProcessor::Run(const Batch& b, ClipVertex* out, ScreenVertex* screen) const
{
    const FvfLayout& l = m_prog.layout;
    const Vec3 p = LoadVec3(b, 0);
    Lanes clip[4];
    for (int c = 0; c < 4; ++c) clip[c] = m_wvp.Point(p, c);
    alignas(32) uint32_t codes[kLanes];
    Store(reinterpret_cast<float*>(codes), ClipCodes(clip, m_guardX, m_negGuardX, m_guardY, m_negGuardY));
    __m128 v[kLanes];  // one vertex's four values per register
    if (screen) {
        // ProjectVertex's arithmetic in lanes.
        const Lanes one = Splat(1.f);
        const Lanes rhw = Div(one, clip[3]);
        // With viewX 0, halfWidth 320, x 1 and w 2 this is (1 + 0.5) * 320 = 480. y is subtracted
        // because clip space points up and the screen down.
        const Lanes s[4] = {Add(Splat(m_prog.viewX), Mul(Add(one, Mul(clip[0], rhw)), Splat(m_prog.halfWidth))),
                            Add(Splat(m_prog.viewY), Mul(Sub(one, Mul(clip[1], rhw)), Splat(m_prog.halfHeight))),
                            Add(Splat(m_prog.minZ), Mul(Mul(clip[2], rhw), Splat(m_prog.depthRange))), rhw};
        ToVertices(s, v);
        // Writes x, y, z and rhw in one store, so ScreenVertex must keep these four floats
        // adjacent and in this order.
        for (int k = 0; k < b.count; ++k) _mm_storeu_ps(&screen[k].x, v[k]);
    }
    ToVertices(clip, v);
    for (int k = 0; k < b.count; ++k) {
        _mm_storeu_ps(out[k].pos, v[k]);
        out[k].clipCode = codes[k];
    }

    static_assert(kAttrSpecular == kAttrDiffuse + 4 && kAttrTex0 == kAttrSpecular + 4 && kAttrCount == kAttrTex0 + 4,
                  "a vertex's attributes are three groups of four");
    __m128 d[kLanes], s[kLanes];  // per vertex: diffuse, specular
    if (m_prog.lighting) {
        const Lanes zero = Zero(), one = Splat(1.f);
        // Without a normal the zero vector stays, so the lights contribute ambient only.
        Vec3 pv, nv = {{zero, zero, zero}};
        for (int c = 0; c < 3; ++c) pv.c[c] = m_wv.Point(p, c);
        if (l.normal >= 0) {
            const Vec3 n = LoadVec3(b, l.normal);
            for (int c = 0; c < 3; ++c) nv.c[c] = m_normal.Direction(n, c);
        }
        const Rgba vd = l.diffuse >= 0 ? LoadColor(b, l.diffuse) : Rgba{{one, one, one, one}};
        const Rgba vs = l.specular >= 0 ? LoadColor(b, l.specular) : Rgba{{zero, zero, zero, zero}};
        const LitLanes lit = Light(pv, nv, vd, vs);
        const Lanes scale = Splat(255.f);
        Lanes dl[4], sl[4];
        for (int c = 0; c < 4; ++c) dl[c] = Mul(lit.diffuse.c[c], scale);
        for (int c = 0; c < 3; ++c) sl[c] = Mul(lit.specular.c[c], scale);
        sl[3] = zero;  // the unused slot after specular
        ToVertices(dl, d);
        ToVertices(sl, s);
    } else {
        for (int k = 0; k < kLanes; ++k) UnlitColors(l, b.v[k], &d[k], &s[k]);
    }
    for (int k = 0; k < b.count; ++k) {
        const __m128 t = TexCoords(m_tex, b.v[k]);
        _mm_storeu_ps(&out[k].attr[kAttrDiffuse], d[k]);
        _mm_storeu_ps(&out[k].attr[kAttrSpecular], s[k]);
        _mm_storeu_ps(&out[k].attr[kAttrTex0], t);
        if (!screen) continue;
        _mm_storeu_ps(&screen[k].attr[kAttrDiffuse], d[k]);
        _mm_storeu_ps(&screen[k].attr[kAttrSpecular], s[k]);
        _mm_storeu_ps(&screen[k].attr[kAttrTex0], t);
    }
}

// The vertices [first, first + count) of a stream that needs the transform.
inline void ProcessBatches(const VertexProgram& prog, const uint8_t* vertices, UINT stride, UINT first, UINT count,
                           ClipVertex* out, ScreenVertex* screen)
{
    // Widens to size_t before multiplying, so the byte offset does not wrap at 32 bits.
    auto vertex = [&](UINT i) { return vertices + static_cast<size_t>(first + i) * stride; };
    const BatchProcessor batches(prog);
    for (UINT i = 0; i < count; i += kLanes) {
        Batch b;
        b.count = static_cast<int>(std::min<UINT>(kLanes, count - i));
        // With 10 vertices and 8 lanes the second batch has count 2, and its lanes 2 to 7 repeat
        // the vertex of lane 1.
        for (int k = 0; k < kLanes; ++k) b.v[k] = vertex(i + static_cast<UINT>(std::min(k, b.count - 1)));
        batches.Run(b, out + i, screen ? screen + i : nullptr);
    }
}
