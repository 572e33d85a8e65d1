# The per-value box programs: voxbox_f on CHULL3, voxbox on CH3D, sharing
# the per-value collection of planes.cpp and the box fitting of ch_mm.cpp.
hull_program(voxbox_f planes.cpp planes_f.cpp ch_mm.cpp fv3.cpp)
target_link_libraries(voxbox_f PRIVATE imaging chull3)
hull_program(voxbox planes.cpp planes_ch3d.cpp ch_mm.cpp)
target_link_libraries(voxbox PRIVATE imaging ch3d)
