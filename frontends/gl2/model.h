// The 3D model format of coopwell-gl2: flat-coloured triangles split into a tree of groups.
// Model space: z up, the front of the farmer and the duck on -y, left-right along x. Every
// vertex carries the unit normal of its face (corners shared by faces that point different ways
// are repeated), so the faces can be lit flat, one brightness each.
#pragma once

#include <cstdint>

struct ModelGroup {
    const ModelGroup *next;   // next sibling
    const ModelGroup *child;  // first child
    uint32_t count;           // indices drawn by this group (multiple of 3); 0 = transform only
    uint32_t first;           // index-table position of its first index
    float offset[3];          // origin (pivot) in the parent's space
    float color[3];           // red, green, blue 0..1
    char joint;               // 0 or one of B D H L N R U W l r w
};

struct Model {
    const uint16_t *indices;
    const float *vertices;  // x, y, z per vertex
    const float *normals;   // x, y, z per vertex: its face's normal
    uint32_t num_indices;
    uint32_t num_vertices;
    uint32_t index_buffer;   // GL buffer names, filled by LoadModel; 0 where the driver has no
    uint32_t vertex_buffer;  // buffer objects and the tables are drawn from client memory
    uint32_t normal_buffer;
    const ModelGroup *root;
};

extern Model model_farmer, model_duck, model_egg, model_wall, model_ladder, model_grain, model_lift,
    model_big_duck, model_cage;
