/*
 * Builds a game object with an identity world matrix and stores its representation and world
 * matrix; each new world raises the world-changed flag.
 */
#include "Core/PGameObject.h"

#include <utility>

#include "Platform/Math/D3DXMath.h"

CPGameObject::CPGameObject(std::string name) : m_name(std::move(name)) { D3DXMatrixIdentity(&m_world); }

void CPGameObject::SetRepresentation(int kind, const CPRef<CPObject>& representation) {
    m_representationKind = kind;
    m_representation = representation;
}

void CPGameObject::SetWorld(const D3DXMATRIX& world) {
    m_world = world;
    m_isWorldChanged = true;
}
