// The seven models of coopwell-gl2 as the generator builds them: group trees with meshes.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "mesh.h"

namespace modelgen {

struct Group {
    int id = 0;
    std::string part;  // what the group is, for the comments of the generated source
    V offset{0, 0, 0};
    char joint = 0;
    std::vector<int> children;  // in the order of the `next` chain
    Mesh mesh;                  // empty for a transform node
};

struct ModelDef {
    std::string name;     // file name and the suffix of model_<name>
    std::string summary;  // one line for the header comment
    V color{0, 0, 0};
    std::map<int, Group> groups;  // group_0 is the root
    std::vector<int> runs;        // drawing groups in the order of their index runs

    void node(int id, std::string part, V offset, char joint, std::vector<int> children);
    void leaf(int id, std::string part, Mesh mesh);
};

std::vector<ModelDef> all_models();

}  // namespace modelgen
