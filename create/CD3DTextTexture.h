#pragma once
// A text rendered through the drawing layer into a texture: the colour is the
// text as drawn, the alpha comes from a second drawing in greys, so letters
// carry the body alpha, the outline the outline alpha and the rest 0.

#include "create/CD3DTextureSource.h"

class CDvdText;

class CD3DTextTexture : public CD3DTextureSource {
public:
    explicit CD3DTextTexture(IDirect3DDevice8* device) : CD3DTextureSource(device) {}
    ~CD3DTextTexture() override = default;

    /// A texture of the text's own size (at least 1 x 1) whose coordinates
    /// cover exactly the text; 810 D3D_CANNOT_DRAW_TEXT when the alpha copy
    /// fails.
    int LoadText(const CDvdText* text, int bodyAlpha, int outlineAlpha, BOOL antialiased);
};
