// The layout of a key's packed weights: the weights of each 2 x 2 block of pixels in one texel
// of a half-size picture of four 32-bit floats, or of four bytes for a mask of 0 and 1 (x the
// even column of the even row, y the odd column, z and w the same of the odd row), framed by
// kPackedApron texels of weight 0 all round (KeyBorder::kPackedApron), so that the passes
// that read a neighbourhood of up to 3 pixels around any pixel load inside it without a
// bound check.
const int kPackedApron = 2;
