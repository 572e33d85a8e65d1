# The whole-object mesh programs: STL and PLY on CHULL3, STL on CH3D.
hull_program(voxmesh_f whole_f.cpp plane_chains.cpp stl.cpp fv3.cpp)
target_link_libraries(voxmesh_f PRIVATE imaging chull3)
hull_program(voxply_f whole_f.cpp plane_chains.cpp stl.cpp fv3.cpp)
target_link_libraries(voxply_f PRIVATE imaging chull3)
hull_program(voxmesh plane_chains.cpp stl.cpp)
target_link_libraries(voxmesh PRIVATE imaging ch3d)
