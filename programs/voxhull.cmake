# The program that classes every voxel of a stack against its object's hull.
hull_program(voxhull_f fv3.cpp)
target_link_libraries(voxhull_f PRIVATE imaging chull3)
