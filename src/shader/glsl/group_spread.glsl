// The work group's place among a dispatch's groups of lines, spread over the picture. A
// software device hands each of its threads one run of consecutive groups; neighbouring lines
// often cost alike (the lit middle of a picture, its empty margins), so unspread, a few
// threads would walk the costly lines while the rest wait. Group g takes place g s mod n, s
// the first number from n times the golden ratio's fraction on that shares no factor with n:
// one to one, and any run of groups lands scattered over all places. Include it after the
// shader's local size, which it reads.
#ifndef GROUP_SPREAD_GLSL
#define GROUP_SPREAD_GLSL
uint spreadGroup()
{
    const uint n = gl_NumWorkGroups.x, g = gl_WorkGroupID.x;
    // Past 2^16 groups g s could leave 32 bits: such dispatches keep their order.
    if (n < 3u || n >= 65536u)
        return g;
    uint s = max(uint(float(n) * 0.618034), 1u);
    for (;; ++s) {
        uint a = n, b = s;
        while (b != 0u) {
            const uint t = a % b;
            a = b;
            b = t;
        }
        if (a == 1u)
            break;
    }
    return (g * s) % n;
}

// The line of this invocation: its place in its group after the group's spread place.
int spreadLine()
{
    return int(spreadGroup() * gl_WorkGroupSize.x + gl_LocalInvocationID.x);
}
#endif
