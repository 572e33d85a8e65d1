# The single-image vertex-list programs.
hull_program(pixrim)
target_link_libraries(pixrim PRIVATE imaging)
hull_program(pixlabel)
target_link_libraries(pixlabel PRIVATE imaging)
