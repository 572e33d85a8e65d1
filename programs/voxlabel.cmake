# The per-value text hulls: voxlabel_f on CHULL3, voxlabel on CH3D, sharing
# the per-value collection of planes.cpp.
hull_program(voxlabel_f planes.cpp planes_f.cpp fv3.cpp)
target_link_libraries(voxlabel_f PRIVATE imaging chull3)
hull_program(voxlabel planes.cpp planes_ch3d.cpp)
target_link_libraries(voxlabel PRIVATE imaging ch3d)
