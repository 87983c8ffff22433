#pragma once
// Records, states and result codes of the software Direct3D 8 device. Only
// the subset the rendering engine uses exists. The vertex-format codes, the
// SDK version and the three device-state results are the values the engine
// stores and compares; every other number here is this layer's own and means
// nothing outside the process.

#include "platform/mfc/WinTypes.h"
#include "platform/msg/MsgTypes.h"

#include <cstdint>

// ---- Results -----------------------------------------------------------
constexpr HRESULT D3D_OK = 0;
constexpr HRESULT D3DERR_DEVICELOST = static_cast<HRESULT>(0x88760868u);
constexpr HRESULT D3DERR_DEVICENOTRESET = static_cast<HRESULT>(0x88760869u);
constexpr HRESULT D3DERR_DRIVERINTERNALERROR = static_cast<HRESULT>(0x88760827u);
// This layer's own failure codes (bad arguments, unsupported requests).
constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876F001u);
constexpr HRESULT D3DERR_NOTAVAILABLE = static_cast<HRESULT>(0x8876F002u);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = static_cast<HRESULT>(0x8876F003u);
constexpr HRESULT D3DERR_WASSTILLDRAWING = static_cast<HRESULT>(0x8876F004u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8876F005u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x8876F006u);

inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline bool FAILED(HRESULT hr) { return hr < 0; }

/// Direct3DCreate8 accepts only this SDK version.
constexpr UINT D3D_SDK_VERSION = 220;
constexpr UINT D3DADAPTER_DEFAULT = 0;

// ---- Formats, pools, usages ------------------------------------------
enum D3DFORMAT : int {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_A8R8G8B8 = 1,  // 32 bits, bytes B, G, R, A in memory
    D3DFMT_X8R8G8B8 = 2,  // the same bytes; the fourth is ignored and reads 0xFF
};
enum D3DPOOL : int { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2 };
constexpr DWORD D3DUSAGE_RENDERTARGET = 0x1;
enum D3DRESOURCETYPE : int { D3DRTYPE_SURFACE = 1, D3DRTYPE_TEXTURE = 2 };
enum D3DMULTISAMPLE_TYPE : int { D3DMULTISAMPLE_NONE = 0 };
enum D3DDEVTYPE : int { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2 };
enum D3DSWAPEFFECT : int { D3DSWAPEFFECT_DISCARD = 1, D3DSWAPEFFECT_FLIP = 2, D3DSWAPEFFECT_COPY = 3 };
constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x1;
constexpr DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x2;
constexpr DWORD D3DLOCK_READONLY = 0x1;
constexpr DWORD D3DLOCK_DISCARD = 0x2000;
// This layer's own: with D3DLOCK_DISCARD, the pixels handed out are not
// cleared first (they may hold what an earlier lock wrote): for a caller
// that writes every pixel, such as a decoder filling a video frame.
constexpr DWORD D3DLOCK_UNCLEARED = 0x40000000;
constexpr DWORD D3DCLEAR_TARGET = 0x1;
constexpr DWORD D3DCLEAR_ZBUFFER = 0x2;
constexpr DWORD D3DCLEAR_STENCIL = 0x4;

// ---- Vertex formats -----------------------------------------------------
constexpr DWORD D3DFVF_XYZ = 0x002;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD D3DFVF_TEXCOUNT_MASK = 0xF00;
constexpr DWORD D3DFVF_TEXCOUNT_SHIFT = 8;
constexpr DWORD D3DFVF_TEX1 = 0x100;
constexpr DWORD D3DFVF_TEX2 = 0x200;
constexpr DWORD D3DFVF_TEX3 = 0x300;

enum D3DPRIMITIVETYPE : int {
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLEFAN = 6,
};

// ---- Transforms -----------------------------------------------------------
enum D3DTRANSFORMSTATETYPE : int { D3DTS_VIEW = 2, D3DTS_PROJECTION = 3, D3DTS_WORLD = 256 };

/// Row-vector convention: a point p becomes p x M.
struct D3DMATRIX {
    float m[4][4] = {};
    float& operator()(int row, int col) { return m[row][col]; }
    float operator()(int row, int col) const { return m[row][col]; }
};
using D3DXMATRIX = D3DMATRIX;

struct D3DVIEWPORT8 {
    DWORD X = 0;
    DWORD Y = 0;
    DWORD Width = 0;
    DWORD Height = 0;
    float MinZ = 0.0f;
    float MaxZ = 1.0f;
};

// ---- Render states ----------------------------------------------------------
enum D3DRENDERSTATETYPE : int {
    D3DRS_ZENABLE = 1,
    D3DRS_CULLMODE,
    D3DRS_LIGHTING,
    D3DRS_ALPHABLENDENABLE,
    D3DRS_SRCBLEND,
    D3DRS_DESTBLEND,
    D3DRS_TEXTUREFACTOR,
    D3DRS_COUNT_,  // not a state: the size of the state table
};
enum D3DZBUFFERTYPE : int { D3DZB_FALSE = 0, D3DZB_TRUE = 1 };
enum D3DCULL : int { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
enum D3DBLEND : int {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE,
    D3DBLEND_SRCALPHA,
    D3DBLEND_INVSRCALPHA,
};

// ---- Texture stages -----------------------------------------------------------
constexpr DWORD D3D_MAX_TEXTURE_STAGES = 8;
enum D3DTEXTURESTAGESTATETYPE : int {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1,
    D3DTSS_COLORARG2,
    D3DTSS_ALPHAOP,
    D3DTSS_ALPHAARG1,
    D3DTSS_ALPHAARG2,
    D3DTSS_ADDRESSU,
    D3DTSS_ADDRESSV,
    D3DTSS_BORDERCOLOR,
    D3DTSS_MAGFILTER,
    D3DTSS_MINFILTER,
    D3DTSS_MIPFILTER,
    D3DTSS_TEXCOORDINDEX,
    D3DTSS_COUNT_,  // not a state: the size of the stage table
};
enum D3DTEXTUREOP : int {
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1,
    D3DTOP_SELECTARG2,
    D3DTOP_MODULATE,
    D3DTOP_BLENDTEXTUREALPHA,
    D3DTOP_ADDSMOOTH,
};
// Arguments: a source in the low bits, modifiers above it.
constexpr DWORD D3DTA_SELECTMASK = 0x0F;
constexpr DWORD D3DTA_DIFFUSE = 0x00;
constexpr DWORD D3DTA_CURRENT = 0x01;
constexpr DWORD D3DTA_TEXTURE = 0x02;
constexpr DWORD D3DTA_TFACTOR = 0x03;
constexpr DWORD D3DTA_COMPLEMENT = 0x10;
constexpr DWORD D3DTA_ALPHAREPLICATE = 0x20;
enum D3DTEXTUREADDRESS : int { D3DTADDRESS_WRAP = 1, D3DTADDRESS_CLAMP = 2, D3DTADDRESS_BORDER = 3 };
enum D3DTEXTUREFILTERTYPE : int { D3DTEXF_NONE = 0, D3DTEXF_POINT = 1, D3DTEXF_LINEAR = 2 };

// ---- Descriptions ----------------------------------------------------------------
struct D3DDISPLAYMODE {
    UINT Width = 0;
    UINT Height = 0;
    UINT RefreshRate = 0;
    D3DFORMAT Format = D3DFMT_UNKNOWN;
};

struct D3DPRESENT_PARAMETERS {
    UINT BackBufferWidth = 0;
    UINT BackBufferHeight = 0;
    D3DFORMAT BackBufferFormat = D3DFMT_UNKNOWN;
    UINT BackBufferCount = 0;
    D3DMULTISAMPLE_TYPE MultiSampleType = D3DMULTISAMPLE_NONE;
    D3DSWAPEFFECT SwapEffect = D3DSWAPEFFECT_DISCARD;
    HWND hDeviceWindow = nullptr;
    BOOL Windowed = FALSE;
    BOOL EnableAutoDepthStencil = FALSE;
    D3DFORMAT AutoDepthStencilFormat = D3DFMT_UNKNOWN;
    DWORD Flags = 0;
    UINT FullScreen_RefreshRateInHz = 0;
    UINT FullScreen_PresentationInterval = 0;
};

struct D3DSURFACE_DESC {
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    D3DRESOURCETYPE Type = D3DRTYPE_SURFACE;
    DWORD Usage = 0;
    D3DPOOL Pool = D3DPOOL_DEFAULT;
    UINT Size = 0;
    D3DMULTISAMPLE_TYPE MultiSampleType = D3DMULTISAMPLE_NONE;
    UINT Width = 0;
    UINT Height = 0;
};

struct D3DLOCKED_RECT {
    INT Pitch = 0;
    void* pBits = nullptr;
};

struct D3DRECT {
    LONG x1 = 0;
    LONG y1 = 0;
    LONG x2 = 0;
    LONG y2 = 0;
};

using D3DCOLOR = DWORD;  // 0xAARRGGBB
