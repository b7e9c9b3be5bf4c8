#include "Platform/Gfx/GfxJpegCodec.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace {

// Coefficient memory a progressive file may take (the whole image's coefficients are kept).
constexpr long MAX_JPEG_MEMORY = 512L * 1024 * 1024;

// libjpeg reports fatal errors by calling error_exit, which must not return: it jumps back into
// DecodeRows. Nothing with a destructor lives in the frames it jumps over (libjpeg's own C frames
// and DecodeRows' plain locals).
struct JpegError {
    jpeg_error_mgr manager;   // first: libjpeg hands back a pointer to it
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnError(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    info->err->format_message(info, error->message);
    std::longjmp(error->jump, 1);
}

// Warnings that mean the pixels ran out are fatal; other corrupt-data warnings are let through,
// as viewers do, and trace messages are dropped. A file whose data ends only after its last row
// (no end marker) still decodes.
void OnMessage(j_common_ptr info, int level) {
    if (level >= 0)
        return;
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    const bool isRowMissing = decompress->output_height == 0 || decompress->output_scanline < decompress->output_height;
    if (info->err->msg_code == JWRN_HIT_MARKER || (info->err->msg_code == JWRN_JPEG_EOF && isRowMissing))
        OnError(info);
}

struct DecodeState {
    jpeg_decompress_struct info;
    JpegError error;
    std::vector<BYTE>* rows;   // BGRA rows as they arrive
    const char* reason;
    UINT width;
    UINT height;
};

// Adobe writers store CMYK inverted: with K, c * k / 255 is the red channel, and so on.
void CmykRowToBgra(const BYTE* cmyk, UINT width, BYTE* bgra) {
    for (UINT x = 0; x < width; ++x, cmyk += 4, bgra += 4) {
        const UINT k = cmyk[3];
        bgra[0] = BYTE((cmyk[2] * k + 127) / 255);
        bgra[1] = BYTE((cmyk[1] * k + 127) / 255);
        bgra[2] = BYTE((cmyk[0] * k + 127) / 255);
        bgra[3] = 255;
    }
}

// The jump target for libjpeg's errors: only plain locals here, see JpegError.
bool DecodeRows(DecodeState* state, const BYTE* bytes, std::size_t size, BYTE* cmykRow) {
    jpeg_decompress_struct* info = &state->info;
    if (setjmp(state->error.jump)) {
        state->reason = state->error.message;
        return false;
    }
    jpeg_mem_src(info, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(info, TRUE);
    if (info->image_width == 0 || info->image_height == 0 || info->image_width > GFX_MAX_IMAGE_EDGE ||
        info->image_height > GFX_MAX_IMAGE_EDGE) {
        state->reason = "image size out of range";
        return false;
    }
    const bool isCmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
    info->out_color_space = isCmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(info);
    if (info->output_components != 4 || (isCmyk && !cmykRow)) {
        state->reason = "unsupported JPEG colour layout";
        return false;
    }
    state->width = info->output_width;
    state->height = info->output_height;
    const std::size_t rowBytes = std::size_t(state->width) * 4;
    while (info->output_scanline < info->output_height) {
        const std::size_t at = state->rows->size();
        state->rows->resize(at + rowBytes);
        JSAMPROW row = isCmyk ? cmykRow : state->rows->data() + at;
        if (jpeg_read_scanlines(info, &row, 1) != 1) {
            state->reason = "truncated JPEG data";
            return false;
        }
        if (isCmyk)
            CmykRowToBgra(cmykRow, state->width, state->rows->data() + at);
    }
    jpeg_finish_decompress(info);
    return true;
}

}

bool GfxDecodeJpeg(const BYTE* bytes, std::size_t size, GfxImage* image, std::string* error) {
    std::vector<BYTE> rows;
    DecodeState state{};
    state.rows = &rows;
    state.info.err = jpeg_std_error(&state.error.manager);
    state.error.manager.error_exit = OnError;
    state.error.manager.emit_message = OnMessage;
    jpeg_create_decompress(&state.info);
    state.info.mem->max_memory_to_use = MAX_JPEG_MEMORY;
    // The CMYK row is sized from the header's width bound, so it needs no allocation after the jump point.
    std::vector<BYTE> cmykRow(std::size_t(GFX_MAX_IMAGE_EDGE) * 4);
    const bool isDecoded = DecodeRows(&state, bytes, size, cmykRow.data());
    jpeg_destroy_decompress(&state.info);
    if (!isDecoded) {
        *error = state.reason ? state.reason : "undecodable JPEG";
        return false;
    }
    image->width = state.width;
    image->height = state.height;
    image->format = D3DFMT_X8R8G8B8;
    image->faces = 1;
    image->levels = 1;
    image->fileFormat = D3DXIFF_JPG;
    // Opaque: libjpeg leaves the fourth byte of its BGRA rows at 255.
    image->data.clear();
    image->data.push_back(std::move(rows));
    return true;
}
