/*
 * Interface windows: each CPWindow reads a definition line from a .int file, converts texel
 * rectangles to texture coordinates, places itself with a half-pixel shift and an optional anchor
 * or stretch, and keeps one quad of four vertices and six indices. The screen position lives in
 * m_x/m_y, apart from the vertex positions, which stay relative to the window's corner, so moving
 * a window never touches its vertices. The screen reads the vertices and indices to draw and calls
 * HitTest and the mouse handlers. The handlers report hovering to the "interface" category and
 * button releases to the owner screen's script through the installed command sink.
 */
#include "Interface/PWindow.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Core/Base/PSettings.h"
#include "Core/Base/PTextReader.h"
#include "Core/Base/PTokenizer.h"
#include "Interface/PInterface.h"
#include "Interface/PInterfaceCommandSink.h"
#include "Script/Host/PLuaScript.h"

namespace {

// Interface vertices carry only positions and texture coordinates; the rest gets fixed values.
constexpr D3DCOLOR QUAD_COLOUR = 0xFFFFFFFF;

// A texel count as a texture coordinate; a texture of size 0 would give infinities or NaN.
float ToTextureCoordinate(float texels, float textureSize) {
    // Example: 256 texels on a 512-texel texture give 0.5.
    return textureSize != 0.0f ? texels / textureSize : 0.0f;
}

}  // namespace

float FieldAsFloat(const std::vector<std::string>& fields, size_t index) {
    // Missing fields, and text that atof cannot read, give 0, so the line "a 10,20" yields a
    // zero-sized window.
    return index < fields.size() ? static_cast<float>(std::atof(fields[index].c_str())) : 0.0f;
}

void ReadDefinition(CPTextReader& reader, std::string& name, std::vector<std::string>& values) {
    std::string line;
    reader.ReadLine(line);
    const std::vector<std::string> parts = CPTokenizer::Split(line, " ", true);
    name = parts.empty() ? std::string() : parts[0];
    // A line without a second field gives no values, so every field later reads 0.
    values = parts.size() > 1 ? CPTokenizer::Split(parts[1], ",", true) : std::vector<std::string>();
}

void ApplyAnchor(float& x, float& y, const std::string& anchor) {
    // The halves are whole pixels, as the screen sizes are.
    const float halfWidth = static_cast<float>(g_screenWidth / 2);
    const float halfHeight = static_cast<float>(g_screenHeight / 2);
    // Example on a 1280 x 1024 screen: "rd" moves (900, 700) to (1156, 956), and "center" moves
    // (512, 384) to (640, 512). A screen smaller than 1024 x 768 makes these offsets negative.
    const float right = static_cast<float>(g_screenWidth - 1024);
    const float down = static_cast<float>(g_screenHeight - 768);
    if (anchor == "center") {
        x = x - 512.0f + halfWidth;
        y = y - 384.0f + halfHeight;
    } else if (anchor == "ld") {
        y = y + down;
    } else if (anchor == "ru") {
        x = x + right;
    } else if (anchor == "rd") {
        x = x + right;
        y = y + down;
    } else if (anchor == "cd") {
        x = x - 512.0f + halfWidth;
        y = y + down;
    } else if (anchor == "cu") {
        x = x - 512.0f + halfWidth;
    }
    // "lu" and every other word: the position stays.
}

// Normals and colours are set once here; BuildQuad and SetQuadSize change only positions and
// texture coordinates.
CPWindow::CPWindow(CPInterface* owner) : m_owner(owner) {
    for (CPVertex& vertex : m_vertices) {
        vertex.normal = D3DXVECTOR3(0.0f, 0.0f, -1.0f);
        vertex.diffuse = QUAD_COLOUR;
        vertex.specular = QUAD_COLOUR;
    }
}

CPWindow::~CPWindow() = default;

void CPWindow::SetEnabled(bool isEnabled) { m_isEnabled = isEnabled; }

bool CPWindow::HitTest(float x, float y) const {
    // Vertex 0 is the top-left corner and vertex 2 the bottom-right one, so a negative width or
    // height means no point ever hits.
    return m_x + m_vertices[0].position.x <= x && x <= m_x + m_vertices[1].position.x &&
           m_y + m_vertices[0].position.y <= y && y <= m_y + m_vertices[2].position.y;
}

bool CPWindow::SetGeometry(const std::string& name, float textureWidth, float textureHeight, float x, float y,
                           float w, float h, float u, float v, float tw, float th) {
    m_name = name;
    // SetPosition, unlike this, takes its position without the shift.
    m_x = x - 0.5f;
    m_y = y - 0.5f;
    BuildQuad(w, h, ToTextureCoordinate(u, textureWidth), ToTextureCoordinate(v, textureHeight),
              ToTextureCoordinate(tw, textureWidth), ToTextureCoordinate(th, textureHeight));
    m_isVisible = true;
    return true;
}

bool CPWindow::Parse(CPTextReader& reader, float textureWidth, float textureHeight) {
    std::vector<std::string> values;
    ReadDefinition(reader, m_name, values);

    // The shift comes before the anchor, so the anchor offsets are added to the shifted position.
    m_x = FieldAsFloat(values, 0) - 0.5f;
    m_y = FieldAsFloat(values, 1) - 0.5f;
    float w = FieldAsFloat(values, 2);
    float h = FieldAsFloat(values, 3);
    const float u = ToTextureCoordinate(FieldAsFloat(values, 4), textureWidth);
    const float v = ToTextureCoordinate(FieldAsFloat(values, 5), textureHeight);
    const float tw = ToTextureCoordinate(FieldAsFloat(values, 6), textureWidth);
    const float th = ToTextureCoordinate(FieldAsFloat(values, 7), textureHeight);

    // Without a ninth field the flag stays as the constructor (or the screen) left it.
    if (values.size() > 8) {
        // Every word except exactly "false", an empty one included, shows the window.
        m_isVisible = values[8] != "false";
        if (values.size() > 9) {
            if (values[9] == "stretch") {
                // Example: a width of 512 on a 1280-wide screen becomes 640. A stretched window
                // keeps its position unanchored.
                w = static_cast<float>(g_screenWidth) * w / 1024.0f;
                h = static_cast<float>(g_screenHeight) * h / 768.0f;
            } else {
                ApplyAnchor(m_x, m_y, values[9]);
            }
        }
    }
    // Built last, so a stretched size reaches the vertices.
    BuildQuad(w, h, u, v, tw, th);
    return true;
}

void CPWindow::BuildQuad(float w, float h, float u, float v, float tw, float th) {
    m_vertices[0].position = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_vertices[1].position = D3DXVECTOR3(w, 0.0f, 0.0f);
    m_vertices[2].position = D3DXVECTOR3(w, h, 0.0f);
    m_vertices[3].position = D3DXVECTOR3(0.0f, h, 0.0f);
    m_vertices[0].u = u;
    m_vertices[0].v = v;
    m_vertices[1].u = u + tw;
    m_vertices[1].v = v;
    m_vertices[2].u = u + tw;
    m_vertices[2].v = v + th;
    m_vertices[3].u = u;
    m_vertices[3].v = v + th;
    // Two triangles that share the 0-2 diagonal cover the quad.
    static constexpr uint16_t QUAD_INDICES[INDEX_COUNT] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < INDEX_COUNT; ++i)
        m_indices[i] = QUAD_INDICES[i];
}

void CPWindow::SetVisible(bool isVisible) { m_isVisible = isVisible; }

void CPWindow::SetPosition(float x, float y) {
    // Used as given, with no half-pixel shift and no anchor.
    m_x = x;
    m_y = y;
}

void CPWindow::SetQuadSize(float w, float h) {
    // Texture coordinates and indices stay, so the same texture rectangle is stretched or squeezed
    // over the new size.
    m_vertices[0].position = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_vertices[1].position = D3DXVECTOR3(w, 0.0f, 0.0f);
    m_vertices[2].position = D3DXVECTOR3(w, h, 0.0f);
    m_vertices[3].position = D3DXVECTOR3(0.0f, h, 0.0f);
}

bool CPWindow::OnMouseOver(float, float) {
    SendCategoryEvent("mouse_window_over");
    // False: hovering never asks the screen to rebuild its quads.
    return false;
}

bool CPWindow::OnMouseOut(float, float) {
    SendCategoryEvent("mouse_window_out");
    return false;
}

bool CPWindow::OnMouseDown(int, float, float) { return false; }

bool CPWindow::OnMouseUp(int, float x, float y) {
    // OnMouseDown records nothing, so a release over the window counts even when the press began
    // elsewhere.
    if (HitTest(x, y)) {
        // The process keeps the C numeric locale: the decimals are points.
        char position[96];
        // Example: a release at (10, 20.5) on window "ok" sends "ok,10.00,20.50".
        std::snprintf(position, sizeof(position), ",%.2f,%.2f", static_cast<double>(x), static_cast<double>(y));
        SendToOwnerScript("window", m_name + position);
    }
    return false;
}

void CPWindow::SendCategoryEvent(const char* command) const {
    GetInterfaceCommandSink()->SendCommandByCategory("interface", command, m_name);
}

void CPWindow::SendToOwnerScript(const char* command, const std::string& params) const {
    // Without an owner the event is dropped; an owner without a script passes null, which the
    // default sink drops.
    if (!m_owner)
        return;
    GetInterfaceCommandSink()->SendCommandByObject(m_owner->GetScript().Get(), command, params);
}
