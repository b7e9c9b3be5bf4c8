#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Core/Base/PObject.h"
#include "Render/PVertex.h"

class CPInterface;
class CPTextReader;

// Moves a position given on the 1024 x 768 virtual screen to the real screen (the settings
// screenWidth and screenHeight) so that it keeps its distance from a corner or an edge centre:
// "center", "lu" (left, up), "ld", "ru", "rd", "cd" (centre, down), "cu", compared exactly. Any
// other word leaves the position where it is.
void ApplyAnchor(float& x, float& y, const std::string& anchor);

// A definition line of a .int file: the name, one space, the comma-separated values. Only the
// first two space-separated fields count.
void ReadDefinition(CPTextReader& reader, std::string& name, std::vector<std::string>& values);

// A field as a number; 0 past the end.
float FieldAsFloat(const std::vector<std::string>& fields, size_t index);

// A textured rectangle of an interface screen: one quad of four vertices relative to its own
// top-left corner, placed at (x, y) in screen pixels when the screen's quads are rebuilt.
//
// A window line of a .int file reads "name x,y,w,h,u,v,tw,th[,visible[,placement]]": position on
// the virtual screen, size in pixels, texture rectangle in texels; "false" hides, "stretch"
// scales the size to the screen, any other placement word is an anchor (ApplyAnchor). The
// position is shifted by half a pixel up and left so that texels land on pixel centres.
//
// The flags are not tested by HitTest or the mouse operations: the screen tests them. The mouse
// operations return true when the screen's quads must be rebuilt; a plain window never asks.
// Its events: "mouse_window_over" and "mouse_window_out" with its name to the category
// "interface", and "window" ("name,x,y", "%.2f") to its screen's script when a mouse button is
// released over it.
class CPWindow : public CPObject {
public:
    static constexpr int VERTEX_COUNT = 4;
    static constexpr int INDEX_COUNT = 6;

    // Empty name, visible and enabled, no quad (a zero-sized one at (0, 0)) until Parse or
    // SetGeometry. The owner receives the events and is not counted; it may be null.
    explicit CPWindow(CPInterface* owner);
    ~CPWindow() override;
    CPWindow(const CPWindow&) = delete;
    CPWindow& operator=(const CPWindow&) = delete;

    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPWindow"; }

    virtual void SetEnabled(bool isEnabled);
    // True when the point lies on the quad at the window's position, all four edges included.
    virtual bool HitTest(float x, float y) const;
    // Name, position (x - 0.5, y - 0.5), quad from the size and the texture rectangle in texels
    // on a texture of the given size; makes the window visible. No anchor, no stretching.
    // Returns true.
    virtual bool SetGeometry(const std::string& name, float textureWidth, float textureHeight, float x, float y,
                             float w, float h, float u, float v, float tw, float th);
    // Reads the reader's next line as a window line (an absent line reads as an empty one: a
    // nameless zero-sized window at (-0.5, -0.5)). A texture size of 0 gives texture
    // coordinates of 0 on that axis. Returns true.
    virtual bool Parse(CPTextReader& reader, float textureWidth, float textureHeight);
    // The four vertices (positions relative to the window's corner) and six indices drawn for
    // it; a button gives its current look's.
    virtual const CPVertex* GetVertices() const { return m_vertices; }
    virtual const uint16_t* GetIndices() const { return m_indices; }
    // Neither rebuilds the screen's quads.
    virtual void SetVisible(bool isVisible);
    virtual bool OnMouseOver(float x, float y);
    virtual bool OnMouseOut(float x, float y);
    virtual bool OnMouseDown(int button, float x, float y);
    virtual bool OnMouseUp(int button, float x, float y);

    const std::string& GetName() const { return m_name; }
    bool IsVisible() const { return m_isVisible; }
    bool IsEnabled() const { return m_isEnabled; }
    CPInterface* GetOwner() const { return m_owner; }
    // The screen position of the top-left corner, the half-pixel shift and the anchor applied.
    float GetX() const { return m_x; }
    float GetY() const { return m_y; }
    // Moves the window; shows once the screen's quads are rebuilt. A button is drawn at this
    // position but hit-tested at its current look's own.
    void SetPosition(float x, float y);
    // Sets this window's own corners to (0, 0), (w, 0), (w, h), (0, h); texture coordinates stay.
    // A button's own quad plays no part: it draws and hits its looks'.
    void SetQuadSize(float w, float h);

protected:
    void SendCategoryEvent(const char* command) const;
    void SendToOwnerScript(const char* command, const std::string& params) const;
    // The quad of a w x h window showing the texture rectangle given as texture coordinates.
    void BuildQuad(float w, float h, float u, float v, float tw, float th);

    CPInterface* m_owner;
    CPVertex m_vertices[VERTEX_COUNT];
    uint16_t m_indices[INDEX_COUNT] = {0, 1, 2, 0, 2, 3};
    std::string m_name;
    bool m_isVisible = true;
    bool m_isEnabled = true;
    float m_x = 0.0f;
    float m_y = 0.0f;
};
