# The single-image programs that class pixels and fit boxes.
hull_program(pixhull)
target_link_libraries(pixhull PRIVATE imaging)
hull_program(pixbox)
target_link_libraries(pixbox PRIVATE imaging)
